// Reads under the Windows time-out rule, on poll and the monotonic clock.
//
// With the read interval I, the total multiplier M and the total constant C,
// a read of n bytes returns when n bytes have come, when more than I ms pass
// after a byte without another (the interval timer starts with the first
// byte; 0 turns it off), or M * n + C ms after the start (0 turns it off),
// with whatever has come. I = MAXDWORD with M = C = 0 returns at once with
// what is there; I = M = MAXDWORD with 0 < C < MAXDWORD waits up to C ms for
// the first byte and returns as soon as one has come.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/plataforma.h"
#include "platform/posix/relogio_monotonico.h"
#include "platform/posix/sem_bloqueio.h"
#include "platform/posix/tempos_porta.h"

namespace {

constexpr std::uint32_t kMaxDword = 0xFFFFFFFF;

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
  const TemposPorta& t = registro.tempos;
  const std::uint32_t intervalo = t.intervaloLeitura;
  const bool soDisponivel = intervalo == kMaxDword &&
                            t.multiplicadorLeitura == 0 &&
                            t.constanteLeitura == 0;
  const bool bastaUm = intervalo == kMaxDword &&
                       t.multiplicadorLeitura == kMaxDword &&
                       t.constanteLeitura > 0 && t.constanteLeitura < kMaxDword;
  const bool usaIntervalo = intervalo > 0 && intervalo < kMaxDword;

  const std::int64_t inicio = AgoraMonotonico();
  std::int64_t prazoTotal;
  if (soDisponivel)
    prazoTotal = inicio;
  else if (bastaUm)
    prazoTotal = PrazoDepois(inicio, t.constanteLeitura);
  else
    prazoTotal = PrazoDepois(
        inicio, std::uint64_t{t.multiplicadorLeitura} * n + t.constanteLeitura);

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
      if (bastaUm) break;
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
    if (usaIntervalo && lidos > 0)
      prazo = std::min(prazo, ultimo + std::int64_t{intervalo} * kNsPorMs);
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
