/*
 * Converts between bytes and Base64 text in groups of three bytes and four characters, each group
 * passing through one 24-bit value. The encoder and decoder are independent and share no state;
 * the decoder refuses malformed text instead of skipping over it.
 */
#include "sim/linha/base64.h"

namespace satsim {

namespace {

constexpr char kAlfabeto[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Valor(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string CodificaBase64(std::span<const uint8_t> bytes) {
  // The length is rounded up to whole groups and filled with '=' beforehand, so padding is simply
  // what the code below does not overwrite; empty input gives an empty text.
  std::string saida((bytes.size() + 2) / 3 * 4, '=');
  char* o = saida.data();
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v =
        uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
    *o++ = kAlfabeto[v >> 18];
    *o++ = kAlfabeto[(v >> 12) & 63];
    *o++ = kAlfabeto[(v >> 6) & 63];
    *o++ = kAlfabeto[v & 63];
  }
  const size_t resto = bytes.size() - i;
  if (resto > 0) {
    // One leftover byte, 'M' (0x4D), gives indexes 19 and 16, hence "TQ=="; two leftover bytes
    // also fill the third character.
    uint32_t v = uint32_t{bytes[i]} << 16;
    if (resto == 2) v |= uint32_t{bytes[i + 1]} << 8;
    *o++ = kAlfabeto[v >> 18];
    *o++ = kAlfabeto[(v >> 12) & 63];
    if (resto == 2) *o = kAlfabeto[(v >> 6) & 63];
  }
  return saida;
}

std::string CodificaBase64(std::string_view texto) {
  return CodificaBase64(std::span<const uint8_t>(
      reinterpret_cast<const uint8_t*>(texto.data()), texto.size()));
}

bool DecodificaBase64(std::string_view texto, std::string* saida) {
  saida->clear();
  if (texto.size() % 4 != 0) return false;
  saida->reserve(texto.size() / 4 * 3);
  for (size_t i = 0; i < texto.size(); i += 4) {
    const bool ultimo = i + 4 == texto.size();
    // Padding is counted only in the last group; elsewhere '=' reaches Valor, which returns -1 and
    // fails the decoding.
    const int enchimento =
        ultimo ? (texto[i + 3] == '=') + (texto[i + 2] == '=') : 0;
    // One '=' must be the last character: this refuses "ab=c".
    if (enchimento == 1 && texto[i + 2] == '=') return false;
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      // Padded places count as zero bits, and the matching output bytes are left out below: "TQ=="
      // yields just 0x4D.
      const int d = k >= 4 - enchimento ? 0 : Valor(texto[i + k]);
      if (d < 0) return false;
      v = v << 6 | static_cast<uint32_t>(d);
    }
    saida->push_back(static_cast<char>(v >> 16));
    if (enchimento < 2) saida->push_back(static_cast<char>((v >> 8) & 0xFF));
    if (enchimento < 1) saida->push_back(static_cast<char>(v & 0xFF));
  }
  return true;
}

}  // namespace satsim
