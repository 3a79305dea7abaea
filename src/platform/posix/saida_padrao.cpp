// The library's own lines on standard output and standard error. A host
// whose stream is a closed pipe must not die of them: SIGPIPE is blocked in
// this thread around the write, and the one it raised, if any, is taken
// before the mask is restored.
#include <pthread.h>
#include <signal.h>

#include <cstdio>

#include "platform/plataforma.h"
#include "platform/posix/sem_sigpipe.h"

namespace {

bool SigpipePendente() {
  sigset_t pendentes;
  return sigpending(&pendentes) == 0 && sigismember(&pendentes, SIGPIPE) == 1;
}

}  // namespace

void EscreveSemSigpipe(std::FILE* fluxo, const char* texto) {
  if (texto == nullptr) return;
  sigset_t sigpipe, anterior;
  sigemptyset(&sigpipe);
  sigaddset(&sigpipe, SIGPIPE);
  if (pthread_sigmask(SIG_BLOCK, &sigpipe, &anterior) != 0) return;
  // A SIGPIPE already pending is the host's: it stays for the host.
  const bool jaPendente = SigpipePendente();
  const bool erroAntes = std::ferror(fluxo) != 0;

  std::fputs(texto, fluxo);
  std::fflush(fluxo);

  if (!jaPendente && SigpipePendente()) {
    const timespec zero{0, 0};
    sigtimedwait(&sigpipe, nullptr, &zero);
  }
  // The failure is ignored: the host's stream keeps the state it had.
  if (!erroAntes) std::clearerr(fluxo);
  pthread_sigmask(SIG_SETMASK, &anterior, nullptr);
}

void PlataformaEscreveSaida(const char* texto) {
  EscreveSemSigpipe(stdout, texto);
}
