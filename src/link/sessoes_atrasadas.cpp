#include "link/sessoes_atrasadas.h"

#include <algorithm>

RegistroSessoesAtrasadas SessoesAtrasadas;

namespace {

std::int32_t* Fim() {
  return SessoesAtrasadas.sessoes.data() + SessoesAtrasadas.quantidade;
}

}  // namespace

void AnotaSessaoAtrasada(std::int32_t sessao) {
  RetiraSessaoAtrasada(sessao);
  auto& s = SessoesAtrasadas;
  if (s.quantidade == s.sessoes.size()) {
    std::move(s.sessoes.begin() + 1, s.sessoes.end(), s.sessoes.begin());
    --s.quantidade;
  }
  s.sessoes[s.quantidade++] = sessao;
}

void RetiraSessaoAtrasada(std::int32_t sessao) {
  std::int32_t* inicio = SessoesAtrasadas.sessoes.data();
  SessoesAtrasadas.quantidade =
      static_cast<std::size_t>(std::remove(inicio, Fim(), sessao) - inicio);
}

bool SessaoAtrasada(std::int32_t sessao) {
  return std::find(SessoesAtrasadas.sessoes.data(), Fim(), sessao) != Fim();
}

void EsqueceSessoesAtrasadas() { SessoesAtrasadas.quantidade = 0; }
