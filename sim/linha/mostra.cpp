/*
 * Turns payload bytes into one line of log text. The backslash is escaped too, so a literal \x41
 * in the payload cannot be mistaken for an escaped byte.
 */
#include "sim/linha/mostra.h"

#include <cstdio>

namespace satsim {

namespace {

// Payload bytes shown per log line.
constexpr size_t kMostrados = 160;

}  // namespace

std::string Mostra(std::span<const uint8_t> bytes) {
  std::string t;
  for (size_t i = 0; i < bytes.size() && i < kMostrados; ++i) {
    const uint8_t b = bytes[i];
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      t.push_back(static_cast<char>(b));
    } else {
      char e[8];
      std::snprintf(e, sizeof e, "\\x%02x", b);
      t += e;
    }
  }
  if (bytes.size() > kMostrados)
    t += "... (" + std::to_string(bytes.size()) + " bytes)";
  return t;
}

}  // namespace satsim
