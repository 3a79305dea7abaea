// BloquearSAT and DesbloquearSAT: the taxpayer's own block (ESTADO_OPERACAO
// 2), under which the device refuses sales and cancellations.
#include "sim/comandos/comandos.h"

namespace satsim {

Resposta BloqueiaSat(const Pedido& p, ContextoComando& c) {
  const std::string codigo(p.parametros.begin(), p.parametros.end());
  if (const auto recusa = RecusaAcesso(c, "16", codigo))
    return RespostaPadrao(p.sessao, *recusa);
  if (c.memoria.bloqueado) return RespostaPadrao(p.sessao, kJaBloqueado);
  c.memoria.bloqueado = true;
  return RespostaPadrao(p.sessao, kBloqueado);
}

Resposta DesbloqueiaSat(const Pedido& p, ContextoComando& c) {
  const std::string codigo(p.parametros.begin(), p.parametros.end());
  if (const auto recusa = RecusaAcesso(c, "17", codigo))
    return RespostaPadrao(p.sessao, *recusa);
  if (!c.memoria.bloqueado) return RespostaPadrao(p.sessao, kNaoBloqueado);
  c.memoria.bloqueado = false;
  return RespostaPadrao(p.sessao, kDesbloqueado);
}

}  // namespace satsim
