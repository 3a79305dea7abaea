// The input layout a host's sale and cancellation documents must follow,
// checked before any rule: only the elements and attributes the host may
// send, in the layout's order, each in its form. A fault names its element:
// 1001 a required one missing or out of order, or one occurring more often
// than the layout allows (items 1-500, MP 1-10, obsFiscoDet 0-10); 1221
// nItem out of sequence, 1240 digits or a number out of form, 1241
// indRegra, 1242 a CFOP not beginning with 5 (SEFAZ-SP's filling guide),
// 1250 an item's tax groups, 1220 no item, 1270 DescAcrEntr with both or
// neither value, 1280 no MP or a cMP outside the table; 1999 everything else
// (a field the device fills, an element or attribute outside the layout, a
// layout version the device does not serve, a check digit, a text out of its
// length, a code outside its list).
#pragma once

#include <optional>
#include <string_view>

#include "sim/documentos/arvore_xml.h"
#include "sim/documentos/regras.h"

namespace satsim {

// The document's bytes, before they are read as XML: SEFAZ-SP's filling guide
// has the SAT take UTF-8 alone, so a declared encoding other than UTF-8
// (compared without case) is refused 1999 with a message naming UTF-8, and
// so is a byte that is not valid UTF-8.
std::optional<RecusaDocumento> ConfereUtf8(std::string_view documento);

std::optional<RecusaDocumento> ConfereLeiauteVenda(const NoXml& cfe);
std::optional<RecusaDocumento> ConfereLeiauteCancelamento(const NoXml& canc);

// A CNPJ or CPF: its digits and their two modulo-11 check digits.
bool CnpjValido(std::string_view cnpj);
bool CpfValido(std::string_view cpf);

}  // namespace satsim
