// Time-outs are a property of the Windows port; here a small table keyed by
// file descriptor keeps them for the reads and writes.
#include "platform/posix/tempos_porta.h"

#include <fcntl.h>

#include <mutex>

namespace {

struct TemposRegistrados {
  int fd = -1;
  RegistroPorta registro;
};

// One port is in use at a time; a few slots spare a port opened beside it
// (a test, a probe) from taking another's values.
constexpr int kVagas = 8;
TemposRegistrados tabela[kVagas];
int proximaVaga = 0;
std::mutex travaTabela;

// The slot of `fd`, taken when it has none; under travaTabela.
TemposRegistrados& VagaDe(int fd) {
  for (auto& r : tabela)
    if (r.fd == fd) return r;
  for (auto& r : tabela)
    if (r.fd < 0) {
      r.fd = fd;
      return r;
    }
  TemposRegistrados& r = tabela[proximaVaga];
  proximaVaga = (proximaVaga + 1) % kVagas;
  r = TemposRegistrados{};
  r.fd = fd;
  return r;
}

}  // namespace

bool PlataformaConfiguraTempos(PortaSerial porta, const TemposPorta& tempos) {
  const int fd = static_cast<int>(porta);
  if (fd < 0 || fcntl(fd, F_GETFD) < 0) return false;
  std::lock_guard<std::mutex> trava(travaTabela);
  VagaDe(fd).registro.tempos = tempos;
  return true;
}

void MarcaSemBloqueio(int fd) {
  if (fd < 0) return;
  std::lock_guard<std::mutex> trava(travaTabela);
  VagaDe(fd).registro.semBloqueio = true;
}

RegistroPorta RegistroDaPorta(int fd) {
  std::lock_guard<std::mutex> trava(travaTabela);
  for (const auto& r : tabela)
    if (r.fd == fd) return r.registro;
  return RegistroPorta{};
}

void EsqueceTemposPorta(int fd) {
  std::lock_guard<std::mutex> trava(travaTabela);
  for (auto& r : tabela)
    if (r.fd == fd) r = TemposRegistrados{};
}
