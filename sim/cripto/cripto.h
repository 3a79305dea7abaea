// The device's cryptography: SHA-256 and its RSA signature. One
// implementation is linked per build (CMake picks the file: libcrypto for
// satsim, Windows CNG for the simulator DLL); the key and certificate come
// from material.h.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace satsim::cripto {

std::array<uint8_t, 32> Sha256(std::span<const uint8_t> dados);
// RSA PKCS#1 v1.5 signature over SHA-256 of `dados`, by the device's key.
// Empty on failure.
std::vector<uint8_t> AssinaRsaSha256(std::span<const uint8_t> dados);
// The device's certificate (DER) that documents carry.
std::span<const uint8_t> CertificadoDispositivoDer();

}  // namespace satsim::cripto
