// ConsultarNumeroSessao ("<code>|%06d") and ConsultarUltimaSessaoFiscal
// ("<code>"): stored replies, sent again as plain text exactly as their host
// got them the first time.
#include "sim/estado/sessoes.h"

#include "sim/comandos/comandos.h"

namespace satsim {

Resposta ConsultaNumeroSessao(const Pedido& p, ContextoComando& c) {
  const auto f = DivideParametros(p.parametros, 2);
  if (const auto recusa = RecusaAcesso(c, "11", f[0]))
    return RespostaPadrao(p.sessao, *recusa);
  if (f.size() == 2 && NumeroSessaoValido(f[1]))
    if (const SessaoGuardada* s = AchaSessao(c.memoria, f[1]))
      return RespostaTexto(s->resposta);
  return RespostaPadrao(p.sessao, kSessaoNaoExiste);
}

Resposta ConsultaUltimaSessaoFiscal(const Pedido& p, ContextoComando& c) {
  const std::string codigo(p.parametros.begin(), p.parametros.end());
  if (const auto recusa = RecusaAcesso(c, "19", codigo))
    return RespostaPadrao(p.sessao, *recusa);
  if (!c.memoria.ultimaSessaoFiscal)
    return RespostaPadrao(p.sessao, kSemSessaoFiscal);
  return RespostaTexto(*c.memoria.ultimaSessaoFiscal);
}

}  // namespace satsim
