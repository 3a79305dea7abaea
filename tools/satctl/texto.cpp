/*
 * Renders Latin-1 bytes in three ways, one byte at a time: the public functions differ in what
 * they escape, and the bytes they leave go through the same UTF-8 encoder.
 */
#include "texto.h"

#include <cstdio>

namespace satctl {

namespace {

bool Controle(unsigned char c) { return c < 0x20 || (c >= 0x7f && c < 0xa0); }

void AcrescentaUtf8(std::string& saida, unsigned char c) {
  if (c < 0x80) {
    saida += static_cast<char>(c);
  } else {
    // A Latin-1 byte is its own code point, so two bytes hold it: 0xe7 gives 0xc0 | 3 = 0xc3, then
    // 0x80 | 0x27 = 0xa7.
    saida += static_cast<char>(0xc0 | c >> 6);
    saida += static_cast<char>(0x80 | (c & 0x3f));
  }
}

}  // namespace

std::string Latin1ParaUtf8(std::string_view latin1) {
  std::string saida;
  // A first guess at the growth from accented letters; the string still grows by itself beyond it.
  saida.reserve(latin1.size() + latin1.size() / 8);
  for (char c : latin1) AcrescentaUtf8(saida, static_cast<unsigned char>(c));
  return saida;
}

std::string TextoTerminal(std::string_view latin1) {
  std::string saida;
  saida.reserve(latin1.size());
  for (char ch : latin1) {
    const auto c = static_cast<unsigned char>(ch);
    if (Controle(c)) {
      // Four characters and the closing null: 0x1b becomes \x1b.
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      saida += escape;
    } else {
      AcrescentaUtf8(saida, c);
    }
  }
  return saida;
}

std::string TextoJson(std::string_view latin1) {
  std::string saida;
  saida.reserve(latin1.size());
  for (char ch : latin1) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        saida += "\\\"";
        break;
      case '\\':
        saida += "\\\\";
        break;
      case '\b':
        saida += "\\b";
        break;
      case '\f':
        saida += "\\f";
        break;
      case '\n':
        saida += "\\n";
        break;
      case '\r':
        saida += "\\r";
        break;
      case '\t':
        saida += "\\t";
        break;
      default:
        if (Controle(c)) {
          char escape[7];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          saida += escape;
        } else {
          AcrescentaUtf8(saida, c);
        }
    }
  }
  return saida;
}

}  // namespace satctl
