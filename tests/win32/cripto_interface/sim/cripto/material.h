// Stand-in for the simulator's key material while the tree has none; the
// CNG test links a throwaway key made at build time.
#pragma once

#include <cstdint>
#include <span>

namespace satsim::cripto {

// The device's RSA private key, PKCS#1 RSAPrivateKey DER.
std::span<const uint8_t> ChavePrivadaPkcs1Der();

}  // namespace satsim::cripto
