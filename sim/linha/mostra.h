// Bytes of a payload as a log line shows them: printable ASCII as it is,
// every other byte as \xNN, cut after the first 160 bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace satsim {

std::string Mostra(std::span<const uint8_t> bytes);

}  // namespace satsim
