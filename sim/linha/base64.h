// Base64 (RFC 4648, standard alphabet, '=' padding, no line breaks).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace satsim {

std::string CodificaBase64(std::span<const uint8_t> bytes);
std::string CodificaBase64(std::string_view texto);
// Strict: false for a length not a multiple of 4, a byte outside the
// alphabet, or padding anywhere but at the end.
bool DecodificaBase64(std::string_view texto, std::string* saida);

}  // namespace satsim
