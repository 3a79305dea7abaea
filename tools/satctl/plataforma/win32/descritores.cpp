/*
 * Thin wrappers over the C runtime's descriptor calls, turning their results into flags and
 * counts.
 */
#include <fcntl.h>
#include <io.h>

#include "plataforma/plataforma.h"

namespace satctl {

bool AbreTubo(int descritores[2]) {
  return _pipe(descritores, 65536, _O_BINARY | _O_NOINHERIT) == 0;
}

int DuplicaDescritor(int fd) { return _dup(fd); }

bool SubstituiDescritor(int origem, int destino) {
  // _dup2 gives 0 on success, not the new descriptor.
  return _dup2(origem, destino) == 0;
}

long LeDescritor(int fd, char* destino, std::size_t n) {
  const int lidos = _read(fd, destino, static_cast<unsigned>(n));
  return lidos < 0 ? 0 : lidos;
}

void FechaDescritor(int fd) { _close(fd); }

}  // namespace satctl
