// The library's own lines on standard output; a failed write is ignored and
// leaves the host's stream as it was.
#include <cstdio>

#include "platform/plataforma.h"

void PlataformaEscreveSaida(const char* texto) {
  if (texto == nullptr) return;
  const bool erroAntes = std::ferror(stdout) != 0;
  std::fputs(texto, stdout);
  std::fflush(stdout);
  if (!erroAntes) std::clearerr(stdout);
}
