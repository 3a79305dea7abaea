// The trace channel: standard error, while SATQELMO_TRACE is set.
#include <cstdio>
#include <cstdlib>

#include "platform/plataforma.h"

void PlataformaRastro(const char* texto) {
  if (texto == nullptr || std::getenv("SATQELMO_TRACE") == nullptr) return;
  std::fputs(texto, stderr);
}
