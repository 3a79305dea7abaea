// Reads under the Windows time-out rule (platform/regra_leitura.h), on poll
// and the monotonic clock.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/plataforma.h"
#include "platform/posix/relogio_monotonico.h"
#include "platform/posix/sem_bloqueio.h"
#include "platform/posix/tempos_porta.h"
#include "platform/regra_leitura.h"

namespace {

// After a failure with nothing read, waits out the read's total time as a
// silent line would, so that a caller polling an unplugged port keeps its
// pace instead of spinning.
void AguardaPrazo(std::int64_t prazo) {
  if (prazo == kSemPrazo) return;
  const timespec t{static_cast<time_t>(prazo / 1000000000),
                   static_cast<long>(prazo % 1000000000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) ==
         EINTR) {
  }
}

}  // namespace

std::uint32_t PlataformaLe(PortaSerial porta, void* destino, std::uint32_t n) {
  const int fd = static_cast<int>(porta);
  if (fd < 0 || destino == nullptr || n == 0) return 0;
  const RegistroPorta registro = RegistroDaPorta(fd);
  const RegraLeitura regra = RegraDaLeitura(registro.tempos, n);

  const std::int64_t inicio = AgoraMonotonico();
  const std::int64_t prazoTotal =
      regra.soDisponivel ? inicio : PrazoDepois(inicio, regra.totalMs);

  SemBloqueio modo(fd, registro.semBloqueio);
  auto* p = static_cast<unsigned char*>(destino);
  std::uint32_t lidos = 0;
  std::int64_t ultimo = inicio;
  bool falhou = false;
  bool desligou = false;  // poll saw a hang-up: what is left, then the end
  while (lidos < n) {
    // Take what is there first; poll only when the driver holds nothing.
    const ssize_t k = read(fd, p + lidos, n - lidos);
    if (k > 0) {
      lidos += static_cast<std::uint32_t>(k);
      ultimo = AgoraMonotonico();
      if (regra.bastaUm) break;
      continue;
    }
    if (k < 0 && errno == EINTR) continue;
    // 0 is "nothing now" on a tty with VMIN 0, and the end on a hung-up one:
    // poll tells them apart.
    if (desligou || (k < 0 && errno != EAGAIN)) {
      falhou = true;
      break;
    }
    std::int64_t prazo = prazoTotal;
    if (regra.usaIntervalo && lidos > 0)
      prazo =
          std::min(prazo, ultimo + std::int64_t{regra.intervaloMs} * kNsPorMs);
    const std::int64_t agora = AgoraMonotonico();
    if (agora >= prazo) break;
    const timespec espera = EsperaAte(prazo, agora);
    pollfd pfd{fd, POLLIN, 0};
    const int r =
        ppoll(&pfd, 1, prazo == kSemPrazo ? nullptr : &espera, nullptr);
    if (r < 0 && errno != EINTR) {
      falhou = true;
      break;
    }
    // Hang-up or error: read what the driver still holds, once, then stop.
    if (r > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      if (!(pfd.revents & POLLIN)) {
        falhou = true;
        break;
      }
      desligou = true;
    }
  }
  if (falhou && lidos == 0) AguardaPrazo(prazoTotal);
  return lidos;
}
