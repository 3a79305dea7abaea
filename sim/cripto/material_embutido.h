// The files of sim/certificados/ as bytes, written by the build
// (material_embutido.cpp in the build directory).
#pragma once

#include <cstdint>
#include <span>

namespace satsim::cripto {

extern const std::span<const uint8_t> kChaveDispositivoEmbutida;
extern const std::span<const uint8_t> kCertificadoDispositivoEmbutido;
extern const std::span<const uint8_t> kCertificadoAcEmbutido;

}  // namespace satsim::cripto
