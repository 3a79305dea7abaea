// The device's key and certificates, shared by every implementation of
// cripto.h. The defaults are the development files of sim/certificados/,
// embedded by the build; satsim's options may put another key and
// certificate in their place before any device starts.
#pragma once

#include <cstdint>
#include <span>

namespace satsim::cripto {

// The RSA private key in use, PKCS#1 RSAPrivateKey DER: the embedded one
// unless SubstituiMaterial replaced it.
std::span<const uint8_t> ChavePrivadaPkcs1Der();
// The embedded device certificate, and the development CA that issued it.
std::span<const uint8_t> CertificadoDispositivoPadraoDer();
std::span<const uint8_t> CertificadoAcDer();
// The certificate in use: the embedded one unless replaced.
std::span<const uint8_t> CertificadoMaterialDer();

// Signs from now on with this key (PKCS#1 DER) and carries this certificate
// (DER); both are copied. Called before the devices start: not safe beside
// a signature running on another thread.
void SubstituiMaterial(std::span<const uint8_t> chavePkcs1Der,
                       std::span<const uint8_t> certificadoDer);

}  // namespace satsim::cripto
