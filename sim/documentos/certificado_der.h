// The shape of an X.509 certificate in DER, as ComunicarCertificadoICPBRASIL
// takes it: checked, not verified.
#pragma once

#include <string_view>

namespace satsim {

// Base64 (line breaks allowed) of a DER SEQUENCE that spans every byte and
// holds exactly a SEQUENCE (the certificate's body), a SEQUENCE (the
// signature algorithm) and a BIT STRING (the signature).
bool CertificadoDerValido(std::string_view base64);

}  // namespace satsim
