#include "sim/documentos/assinatura_digital.h"

#include <cstdint>
#include <vector>

#include "sim/linha/base64.h"

namespace satsim {

std::string BytesAleatoriosBase64(std::mt19937& aleatorio, size_t n) {
  std::vector<uint8_t> bytes(n);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(aleatorio() & 0xFF);
  return CodificaBase64(bytes);
}

std::string AssinaturaXml(std::string_view referencia,
                          std::mt19937& aleatorio) {
  return "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"
         "<SignedInfo>"
         "<CanonicalizationMethod "
         "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
         "<SignatureMethod "
         "Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/>"
         "<Reference URI=\"#" +
         std::string(referencia) +
         "\"><Transforms>"
         "<Transform "
         "Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
         "<Transform "
         "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
         "</Transforms>"
         "<DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/>"
         "<DigestValue>" +
         BytesAleatoriosBase64(aleatorio, 32) +
         "</DigestValue></Reference></SignedInfo>"
         "<SignatureValue>" +
         BytesAleatoriosBase64(aleatorio, 256) +
         "</SignatureValue>"
         "<KeyInfo><X509Data><X509Certificate>" +
         BytesAleatoriosBase64(aleatorio, 768) +
         "</X509Certificate></X509Data></KeyInfo></Signature>";
}

}  // namespace satsim
