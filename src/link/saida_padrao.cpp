/*
 * Measures the formatted text first, then builds it in a string of that size and passes it to the
 * platform.
 */
#include "link/saida_padrao.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/plataforma.h"

void EscreveSaidaPadrao(const char* formato, ...) {
  std::va_list args;
  va_start(args, formato);
  std::va_list copia;
  // The measuring call uses up args, so the second pass needs its own copy.
  va_copy(copia, args);
  const int n = std::vsnprintf(nullptr, 0, formato, args);
  va_end(args);
  if (n >= 0) {
    try {
      std::string texto(static_cast<std::size_t>(n) + 1, '\0');
      std::vsnprintf(texto.data(), texto.size(), formato, copia);
      PlataformaEscreveSaida(texto.c_str());
    } catch (...) {
      // No memory for the line: it is only a diagnostic.
    }
  }
  va_end(copia);
}
