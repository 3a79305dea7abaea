/*
 * Keeps a bounded list of distinct session numbers, oldest first, tied to one port name; opening
 * under another name empties it.
 */
#include "link/sessoes_atrasadas.h"

#include <algorithm>
#include <cstring>

#include "state/texto.h"

RegistroSessoesAtrasadas SessoesAtrasadas;

namespace {

std::int32_t* Fim() {
  return SessoesAtrasadas.sessoes.data() + SessoesAtrasadas.quantidade;
}

}  // namespace

void AnotaSessaoAtrasada(std::int32_t sessao) {
  auto& s = SessoesAtrasadas;
  // Removing first keeps entries unique and makes a repeated session the newest; it may also free
  // the slot a full list needs.
  RetiraSessaoAtrasada(sessao);
  if (s.quantidade == s.sessoes.size()) {
    std::move(s.sessoes.begin() + 1, s.sessoes.end(), s.sessoes.begin());
    --s.quantidade;
  }
  s.sessoes[s.quantidade++] = sessao;
}

void RetiraSessaoAtrasada(std::int32_t sessao) {
  std::int32_t* inicio = SessoesAtrasadas.sessoes.data();
  // The remaining entries keep their order, which dropping the oldest relies on; an absent session
  // changes nothing.
  SessoesAtrasadas.quantidade =
      static_cast<std::size_t>(std::remove(inicio, Fim(), sessao) - inicio);
}

bool SessaoAtrasada(std::int32_t sessao) {
  return std::find(SessoesAtrasadas.sessoes.data(), Fim(), sessao) != Fim();
}

void AbriuPortaComNome(const char* nomePorta) {
  auto& s = SessoesAtrasadas;
  const std::size_t n = ComprimentoLimitado(nomePorta, sizeof s.porta - 1);
  if (std::strncmp(s.porta, nomePorta, sizeof s.porta) == 0) return;
  s.quantidade = 0;
  std::memset(s.porta, 0, sizeof s.porta);
  std::memcpy(s.porta, nomePorta, n);
}
