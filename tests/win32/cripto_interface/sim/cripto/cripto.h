// Stand-in for the simulator's crypto seam while the tree has none: the
// interface that sim/cripto/cng/cripto.cpp implements. Used only by the CNG
// test, and only when sim/cripto/cripto.h is missing.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace satsim::cripto {

std::array<uint8_t, 32> Sha256(std::span<const uint8_t> dados);
// PKCS#1 v1.5, SHA-256; empty on failure.
std::vector<uint8_t> AssinaRsaSha256(std::span<const uint8_t> dados);
std::span<const uint8_t> CertificadoDispositivoDer();

}  // namespace satsim::cripto
