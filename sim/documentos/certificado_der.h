// X.509 certificates and RSA keys in DER, as the device reads them: the
// certificate ComunicarCertificadoICPBRASIL brings (checked for the
// structure a certificate has, not verified), the validity dates of the
// certificate the device signs with, and the key and certificate files
// satsim may be given.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace satsim {

struct ValidadeCertificado {
  std::string emissao;     // notBefore, AAAAMMDD
  std::string vencimento;  // notAfter, AAAAMMDD
};

// A DER Certificate: SEQUENCE { TBSCertificate, AlgorithmIdentifier, BIT
// STRING } spanning every byte, its TBSCertificate with its optional
// version, serial INTEGER, AlgorithmIdentifier, issuer Name, validity of two
// times, subject Name, SubjectPublicKeyInfo and optional tagged parts; every
// length definite and minimal, every BIT STRING with at most 7 unused bits.
// None when it is not one; else its validity.
std::optional<ValidadeCertificado> LeCertificadoDer(
    std::span<const uint8_t> der);

// The validity of the certificate the device signs with (sim/cripto); empty
// dates when it cannot be read.
ValidadeCertificado ValidadeCertificadoDispositivo();

// The bytes of a certificate sent as Base64 (line breaks allowed) or as the
// text of a PEM file (its "-----BEGIN CERTIFICATE-----" armour around it);
// none for anything else.
std::optional<std::vector<uint8_t>> DerDoCertificadoTexto(
    std::string_view texto);

// The same, and the structure above.
bool CertificadoDerValido(std::string_view texto);

// An RSA private key from a PEM file: "RSA PRIVATE KEY" (PKCS#1) or
// "PRIVATE KEY" (PKCS#8 of an RSA key), as PKCS#1 DER; none for anything
// else.
std::optional<std::vector<uint8_t>> ChavePkcs1DoPem(std::string_view pem);

// Whether the RSA key (PKCS#1 DER) is the one of the certificate's public
// key (the same modulus and exponent).
bool ChaveDoCertificado(std::span<const uint8_t> chavePkcs1,
                        std::span<const uint8_t> certificado);

}  // namespace satsim
