/*
 * Encodes bytes as Base64 text with '=' padding; the text overload views its characters as bytes
 * and calls the byte one.
 */
#include "sim/base64.h"

namespace satsim {

std::string CodificaBase64(std::span<const uint8_t> bytes) {
  static constexpr char kAlfabeto[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string saida;
  // Each started group of three bytes yields four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  saida.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v =
        uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
    saida.push_back(kAlfabeto[v >> 18]);
    saida.push_back(kAlfabeto[(v >> 12) & 63]);
    saida.push_back(kAlfabeto[(v >> 6) & 63]);
    saida.push_back(kAlfabeto[v & 63]);
  }
  const size_t resto = bytes.size() - i;
  if (resto > 0) {
    // One leftover byte gives two characters and "==", two give three and "="; the bits they lack
    // stay zero.
    uint32_t v = uint32_t{bytes[i]} << 16;
    if (resto == 2) v |= uint32_t{bytes[i + 1]} << 8;
    saida.push_back(kAlfabeto[v >> 18]);
    saida.push_back(kAlfabeto[(v >> 12) & 63]);
    saida.push_back(resto == 2 ? kAlfabeto[(v >> 6) & 63] : '=');
    saida.push_back('=');
  }
  return saida;
}

std::string CodificaBase64(std::string_view texto) {
  return CodificaBase64(std::span<const uint8_t>(
      reinterpret_cast<const uint8_t*>(texto.data()), texto.size()));
}

}  // namespace satsim
