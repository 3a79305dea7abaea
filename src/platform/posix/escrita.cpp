// Writes bounded by the write time-outs: the whole write by n times the
// multiplier plus the constant, and each wait for room by the constant, in
// ms (no bound when they are 0); and whether the device behind a port is
// gone.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/plataforma.h"
#include "platform/posix/relogio_monotonico.h"
#include "platform/posix/sem_bloqueio.h"
#include "platform/posix/tempos_porta.h"

bool PlataformaEscreve(PortaSerial porta, const void* origem, std::uint32_t n) {
  const int fd = static_cast<int>(porta);
  if (fd < 0) return false;
  if (n == 0) return true;
  if (origem == nullptr) return false;
  const RegistroPorta registro = RegistroDaPorta(fd);
  const TemposPorta& t = registro.tempos;
  const std::int64_t inicio = AgoraMonotonico();
  const std::int64_t prazo = PrazoDepois(
      inicio, std::uint64_t{t.multiplicadorEscrita} * n + t.constanteEscrita);
  // A device that takes no byte for the write constant has stopped reading.
  std::int64_t prazoParado = PrazoDepois(inicio, t.constanteEscrita);

  SemBloqueio modo(fd, registro.semBloqueio);
  const auto* p = static_cast<const unsigned char*>(origem);
  std::uint32_t escritos = 0;
  while (escritos < n) {
    const ssize_t k = write(fd, p + escritos, n - escritos);
    if (k > 0) {
      escritos += static_cast<std::uint32_t>(k);
      prazoParado = PrazoDepois(AgoraMonotonico(), t.constanteEscrita);
      continue;
    }
    if (k < 0 && errno == EINTR) continue;
    if (k < 0 && errno != EAGAIN) return false;
    // The driver's buffer is full: wait for room until a deadline. A write
    // that times out has failed; what was not sent is discarded rather than
    // left to reach the device in front of the next request.
    const std::int64_t agora = AgoraMonotonico();
    const std::int64_t ate = std::min(prazo, prazoParado);
    if (agora >= ate) {
      tcflush(fd, TCOFLUSH);
      return false;
    }
    const timespec espera = EsperaAte(ate, agora);
    pollfd pfd{fd, POLLOUT, 0};
    const int r = ppoll(&pfd, 1, ate == kSemPrazo ? nullptr : &espera, nullptr);
    if (r < 0 && errno != EINTR) return false;
    if (r > 0 && !(pfd.revents & POLLOUT) &&
        (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)))
      return false;
  }
  return true;
}

bool PlataformaPortaPerdida(PortaSerial porta) {
  const int fd = static_cast<int>(porta);
  if (fd < 0) return true;
  // A tty whose device went away (or a pty whose other end closed) reports a
  // hang-up for good; a descriptor that is not open, an invalid one.
  pollfd pfd{fd, POLLIN | POLLOUT, 0};
  int r;
  while ((r = poll(&pfd, 1, 0)) < 0 && errno == EINTR) {
  }
  return r > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}
