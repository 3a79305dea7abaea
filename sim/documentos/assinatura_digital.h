// The signatures a CF-e carries, by the device's key (sim/cripto): the
// enveloped XML-DSig signature of infCFe, and the QR code's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sim/documentos/arvore_xml.h"

namespace satsim {

// The Signature element (in the XML-DSig namespace) over `infCFe`, whose Id
// attribute it references: the enveloped-signature and C14N 1.0 transforms,
// the SHA-256 digest of infCFe's canonical form, the RSA-SHA256 signature of
// SignedInfo's canonical form and the device's certificate. None when the
// key cannot sign.
std::optional<NoXml> AssinaInfCFe(const NoXml& infCFe);

// The QR code's data before its signature: the key's 44 digits, dEmi and
// hEmi together (AAAAMMDDHHMMSS), vCFe and the buyer's CPF or CNPJ (empty
// when none), joined by '|'.
std::string DadosQrCode(std::string_view chave, std::string_view timeStamp,
                        std::string_view vCFe, std::string_view cpfCnpj);

// Base64 of the RSA-SHA256 signature of those data; none when the key
// cannot sign.
std::optional<std::string> AssinaQrCode(std::string_view dados);

}  // namespace satsim
