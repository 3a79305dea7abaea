/*
 * Wraps the POSIX pipe and descriptor calls for the capture of the library's lines.
 */
#include <unistd.h>

#include <cerrno>

#include "plataforma/plataforma.h"

namespace satctl {

bool AbreTubo(int descritores[2]) { return pipe(descritores) == 0; }

int DuplicaDescritor(int fd) { return dup(fd); }

bool SubstituiDescritor(int origem, int destino) {
  return dup2(origem, destino) >= 0;
}

// Retries a read cut by a signal; any other failure returns 0, like the end.
long LeDescritor(int fd, char* destino, std::size_t n) {
  for (;;) {
    const ssize_t lidos = read(fd, destino, n);
    if (lidos >= 0 || errno != EINTR) return lidos < 0 ? 0 : lidos;
  }
}

void FechaDescritor(int fd) { close(fd); }

}  // namespace satctl
