// Opening the configuration file and the log only when they are regular
// files: open(2) never waits on a FIFO when asked not to, and fstat tells
// what was opened before any read or write could block on it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/plataforma.h"

namespace {

// The open(2) flags of an fopen mode: "r" or "a", with '+' and 'b' after
// it in any order; -1 for any other.
int FlagsDoModo(const char* modo) {
  const bool mais = std::strchr(modo, '+') != nullptr;
  switch (modo[0]) {
    case 'r':
      return mais ? O_RDWR : O_RDONLY;
    case 'a':
      return (mais ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default:
      return -1;
  }
}

}  // namespace

std::FILE* PlataformaAbreArquivoRegular(const char* caminho, const char* modo) {
  if (caminho == nullptr || modo == nullptr) return nullptr;
  const int flags = FlagsDoModo(modo);
  if (flags < 0) return nullptr;
  // Non-blocking for the open only: a FIFO opened so returns at once (or
  // fails, for writing with no reader), and the check below refuses it.
  // A log it creates is its owner's alone: it holds whole sales, the
  // consumer's CPF among them.
  const int fd = open(caminho, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  struct stat estado;
  if (fstat(fd, &estado) != 0 || !S_ISREG(estado.st_mode) ||
      fcntl(fd, F_SETFL, flags & O_APPEND) != 0) {
    close(fd);
    return nullptr;
  }
  std::FILE* arquivo = fdopen(fd, modo);
  if (arquivo == nullptr) close(fd);
  return arquivo;
}
