// The input layout a host's sale and cancellation documents must follow,
// checked before any rule: only the elements and attributes the host may
// send, in the layout's order, each in its form. A fault names its element:
// 1001 a required one missing or out of order, 1221 nItem out of sequence,
// 1240 digits or a number out of form, 1241 indRegra, 1250 an item's tax
// groups, 1220 no item, 1270 DescAcrEntr with both or neither value, 1280
// no MP or a cMP outside the table; 1999 everything else (a field the device
// fills, an element or attribute outside the layout, a layout version the
// device does not serve, a check digit, a text out of its length, a code
// outside its list).
#pragma once

#include <optional>
#include <string_view>

#include "sim/documentos/arvore_xml.h"
#include "sim/documentos/regras.h"

namespace satsim {

std::optional<RecusaDocumento> ConfereLeiauteVenda(const NoXml& cfe);
std::optional<RecusaDocumento> ConfereLeiauteCancelamento(const NoXml& canc);

// A CNPJ or CPF: its digits and their two modulo-11 check digits.
bool CnpjValido(std::string_view cnpj);
bool CpfValido(std::string_view cpf);

}  // namespace satsim
