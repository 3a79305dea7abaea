// The trace channel: standard error, while SATQELMO_TRACE is set. Each line
// comes whole and goes out in one write (standard error is unbuffered).
#include <cstdio>
#include <cstdlib>

#include "platform/plataforma.h"
#include "platform/posix/sem_sigpipe.h"

void PlataformaRastro(const char* texto) {
  if (texto == nullptr || std::getenv("SATQELMO_TRACE") == nullptr) return;
  EscreveSemSigpipe(stderr, texto);
}
