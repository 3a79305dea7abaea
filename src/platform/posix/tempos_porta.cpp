// Time-outs are a property of the Windows port; here a small table keyed by
// file descriptor keeps them for the reads and writes.
#include "platform/posix/tempos_porta.h"

#include <fcntl.h>

#include <mutex>

namespace {

struct TemposRegistrados {
  int fd = -1;
  TemposPorta tempos{};
};

// One port is in use at a time; a few slots spare a port opened beside it
// (a test, a probe) from taking another's values.
constexpr int kVagas = 8;
TemposRegistrados tabela[kVagas];
int proximaVaga = 0;
std::mutex travaTabela;

}  // namespace

bool PlataformaConfiguraTempos(PortaSerial porta, const TemposPorta& tempos) {
  const int fd = static_cast<int>(porta);
  if (fd < 0 || fcntl(fd, F_GETFD) < 0) return false;
  std::lock_guard<std::mutex> trava(travaTabela);
  TemposRegistrados* vaga = nullptr;
  for (auto& r : tabela)
    if (r.fd == fd) vaga = &r;
  for (auto& r : tabela)
    if (vaga == nullptr && r.fd < 0) vaga = &r;
  if (vaga == nullptr) {
    vaga = &tabela[proximaVaga];
    proximaVaga = (proximaVaga + 1) % kVagas;
  }
  vaga->fd = fd;
  vaga->tempos = tempos;
  return true;
}

TemposPorta TemposDaPorta(int fd) {
  std::lock_guard<std::mutex> trava(travaTabela);
  for (const auto& r : tabela)
    if (r.fd == fd) return r.tempos;
  return TemposPorta{};
}

void EsqueceTemposPorta(int fd) {
  std::lock_guard<std::mutex> trava(travaTabela);
  for (auto& r : tabela)
    if (r.fd == fd) r = TemposRegistrados{};
}
