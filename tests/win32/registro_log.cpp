/*
 * Splits a log into entry texts and looks for an ordered selection of them. An entry has no end
 * mark, so SeparaEntradas finds its end by testing each position for the next line break with a
 * valid stamp.
 */
#include "registro_log.h"

#include <cctype>
#include <cstddef>

namespace {

// 20 characters of date and time, 3 of milliseconds, 1 blank.
constexpr std::size_t kTamanhoCarimbo = 24;

bool Digito(char c) { return std::isdigit(static_cast<unsigned char>(c)); }

// "DD/MM/YYYY HH:MM:SS:" then the milliseconds left-aligned in three
// characters, then a blank.
bool Carimbo(const std::string& b, std::size_t i) {
  if (i + kTamanhoCarimbo > b.size()) return false;
  static const char kModelo[] = "dd/dd/dddd dd:dd:dd:";
  for (std::size_t k = 0; kModelo[k] != '\0'; ++k) {
    char c = b[i + k];
    if (kModelo[k] == 'd' ? !Digito(c) : c != kModelo[k]) return false;
  }
  // "7  " and "45 " pass; " 7 " fails, as the first character must be a digit.
  std::string ms = b.substr(i + 20, 3);
  std::size_t digitos = 0;
  while (digitos < 3 && Digito(ms[digitos])) ++digitos;
  if (digitos == 0) return false;
  for (std::size_t k = digitos; k < 3; ++k)
    if (ms[k] != ' ') return false;
  return b[i + 23] == ' ';
}

bool InicioEntrada(const std::string& b, std::size_t i) {
  return b.compare(i, 2, "\r\n") == 0 && Carimbo(b, i + 2);
}

}  // namespace

bool SeparaEntradas(const std::string& bytes,
                    std::vector<std::string>& textos) {
  textos.clear();
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return false;
  // Also turns away empty input, and ensures that the first text offset lies within bytes.
  if (!InicioEntrada(bytes, 0)) return false;
  std::size_t inicio = 0;
  while (inicio < bytes.size()) {
    std::size_t texto = inicio + 2 + kTamanhoCarimbo;
    // The search starts at the text itself, so an entry may be empty; a line break without a stamp
    // stays in the text.
    std::size_t fim = texto;
    while (fim < bytes.size() && !InicioEntrada(bytes, fim)) ++fim;
    textos.push_back(bytes.substr(texto, fim - texto));
    inicio = fim;
  }
  return true;
}

bool ContemNaOrdem(const std::vector<std::string>& textos,
                   const std::vector<std::string>& procurados) {
  // One entry advances p once at most, so a text listed twice needs two entries.
  std::size_t p = 0;
  for (const std::string& t : textos)
    if (p < procurados.size() && t == procurados[p]) ++p;
  return p == procurados.size();
}
