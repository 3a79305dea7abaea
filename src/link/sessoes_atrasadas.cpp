#include "link/sessoes_atrasadas.h"

#include <algorithm>
#include <cstring>

#include "state/texto.h"

RegistroSessoesAtrasadas SessoesAtrasadas;

namespace {

std::int32_t* Fim() {
  return SessoesAtrasadas.sessoes.data() + SessoesAtrasadas.quantidade;
}

bool MesmoNome(const char* a, const char* b) {
  return std::strncmp(a, b, kTamanhoNomePorta) == 0;
}

}  // namespace

void AnotaSessaoAtrasada(std::int32_t sessao) {
  auto& s = SessoesAtrasadas;
  if (!MesmoNome(s.porta, s.aberta)) {
    s.quantidade = 0;
    std::memcpy(s.porta, s.aberta, sizeof s.porta);
  }
  RetiraSessaoAtrasada(sessao);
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

void AbriuPortaComNome(const char* nomePorta) {
  auto& s = SessoesAtrasadas;
  std::memset(s.aberta, 0, sizeof s.aberta);
  std::memcpy(s.aberta, nomePorta,
              ComprimentoLimitado(nomePorta, sizeof s.aberta - 1));
  if (!MesmoNome(s.porta, s.aberta)) s.quantidade = 0;
}
