/*
 * Opens a pseudo-terminal pair, sets the slave raw and makes the master non-blocking. Once the
 * master is open, each failure in AbrePty ends in FechaPty, which closes only descriptors that are
 * not -1 and resets them, so closing twice does no harm.
 */
#include "sim/linha/pty.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace satsim {

namespace {

bool Falha(std::string* erro, const std::string& o_que) {
  if (erro) *erro = o_que + ": " + std::strerror(errno);
  return false;
}

}  // namespace

// The struct is reset without closing anything, so it must not hold open descriptors on entry.
bool AbrePty(Pty* pty, std::string* erro) {
  *pty = Pty{};
  pty->mestre = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty->mestre < 0) return Falha(erro, "posix_openpt");
  char nome[PATH_MAX];
  if (grantpt(pty->mestre) != 0 || unlockpt(pty->mestre) != 0 ||
      ptsname_r(pty->mestre, nome, sizeof nome) != 0) {
    // Falha runs before FechaPty because close may change the errno it reports.
    Falha(erro, "grantpt/unlockpt/ptsname");
    FechaPty(pty);
    return false;
  }
  pty->caminhoEscravo = nome;
  pty->escravo = open(nome, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty->escravo < 0) {
    Falha(erro, "open " + pty->caminhoEscravo);
    FechaPty(pty);
    return false;
  }
  termios t{};
  if (tcgetattr(pty->escravo, &t) != 0) {
    Falha(erro, "tcgetattr");
    FechaPty(pty);
    return false;
  }
  cfmakeraw(&t);
  cfsetispeed(&t, B115200);
  cfsetospeed(&t, B115200);
  t.c_cflag |= CLOCAL | CREAD;
  // A blocking read on the slave returns as soon as one byte is there, with no timer.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  const int flags = fcntl(pty->mestre, F_GETFL);
  if (tcsetattr(pty->escravo, TCSANOW, &t) != 0 || flags < 0 ||
      fcntl(pty->mestre, F_SETFL, flags | O_NONBLOCK) != 0) {
    Falha(erro, "tcsetattr/fcntl");
    FechaPty(pty);
    return false;
  }
  return true;
}

void FechaMestre(Pty* pty) {
  if (pty->mestre >= 0) close(pty->mestre);
  pty->mestre = -1;
}

void FechaPty(Pty* pty) {
  FechaMestre(pty);
  if (pty->escravo >= 0) close(pty->escravo);
  pty->escravo = -1;
}

// A closed slave or a failed ioctl also gives 0, just like an empty queue.
int BytesPendentesEscravo(const Pty& pty) {
  int n = 0;
  if (pty.escravo < 0 || ioctl(pty.escravo, TIOCINQ, &n) != 0) return 0;
  return n;
}

}  // namespace satsim
