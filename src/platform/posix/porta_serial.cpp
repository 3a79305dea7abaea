// Opening and closing a serial port by its path in the device directory.
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/plataforma.h"
#include "platform/posix/tempos_porta.h"

const char* PlataformaPrefixoPorta() {
  // Read on every call, so that a test or a host can point it elsewhere.
  static thread_local char prefixo[PATH_MAX + 2];
  const char* diretorio = std::getenv("SATQELMO_DEV_DIR");
  if (diretorio == nullptr || diretorio[0] == '\0') diretorio = "/dev";
  std::snprintf(prefixo, sizeof prefixo, "%s/", diretorio);
  return prefixo;
}

static_assert(PATH_MAX <= kTamanhoMaximoCaminhoPorta);

std::size_t PlataformaTamanhoCaminhoPorta() { return PATH_MAX; }

const char* PlataformaMotivoSemPorta() { return nullptr; }

PortaSerial PlataformaAbrePorta(const char* caminho) {
  if (caminho == nullptr) return kSemPorta;
  // Non-blocking, so that a modem line without carrier cannot hold the open;
  // and it stays so: every read and write waits on poll under its own
  // deadline, and nothing else on the port blocks.
  const int fd = open(caminho, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return kSemPorta;
  bool aberta = isatty(fd) == 1;
  // The lock comes before TIOCEXCL: an open that loses the race must leave
  // the holder's exclusive flag alone. Root passes TIOCEXCL; the lock holds
  // against everyone.
  aberta = aberta && flock(fd, LOCK_EX | LOCK_NB) == 0;
  aberta = aberta && ioctl(fd, TIOCEXCL) == 0;
  if (!aberta) {
    close(fd);
    return kSemPorta;
  }
  EsqueceTemposPorta(fd);
  MarcaSemBloqueio(fd);
  return fd;
}

bool PlataformaFechaPorta(PortaSerial porta) {
  const int fd = static_cast<int>(porta);
  if (fd < 0) return false;
  // The exclusive flag lives on the tty, not on this descriptor: a pty keeps
  // it after the close while its master is open.
  ioctl(fd, TIOCNXCL);
  EsqueceTemposPorta(fd);
  // Linux releases the descriptor even when close reports EINTR.
  return close(fd) == 0 || errno == EINTR;
}
