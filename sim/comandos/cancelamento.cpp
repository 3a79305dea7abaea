// CancelarUltimaVenda: "<code>|CFe<key>|<CFeCanc document>". The last sale is
// cancelled when the key is its key and the sale is at most 30 minutes old.
// Replies in the sale's layout, but as plain text: twelve fields on success,
// the first six on a refusal.
#include "sim/comandos/comandos.h"
#include "sim/documentos/cfe_cancelamento.h"
#include "sim/linha/base64.h"

namespace satsim {

namespace {

constexpr Instante kPrazoCancelamento = 30 * 60;

// A document refused by a rule: 07007 with the rule's code in the third
// field and its message.
Resposta Recusada(const std::string& sessao, const RecusaDocumento& recusa) {
  const std::string mensagem = recusa.Mensagem();
  return RecusaFiscal(sessao, {kCancelamentoInvalido.codigo, mensagem}, true,
                      recusa.Rejeicao());
}

}  // namespace

Resposta CancelaUltimaVenda(const Pedido& p, ContextoComando& c) {
  MemoriaSat& m = c.memoria;
  const auto f = DivideParametros(p.parametros, 3);
  if (const auto recusa = RecusaAcesso(c, "07", f[0]))
    return RecusaFiscal(p.sessao, *recusa, false);
  if (m.bloqueado) return RecusaFiscal(p.sessao, kCancelamentoBloqueado);
  if (f.size() < 2 || !m.ultimaVenda || m.ultimaVenda->cancelada ||
      f[1] != "CFe" + m.ultimaVenda->chave)
    return RecusaFiscal(p.sessao, kCupomInvalido);
  VendaAutorizada& venda = *m.ultimaVenda;
  if (c.agora - venda.instante > kPrazoCancelamento)
    return Recusada(p.sessao, RecusaDocumento{Regra::prazoCancelamento, {}});

  const DadosCancelamento dados = NovaEmissao(c, m.proximoCFe);
  const Autorizacao a =
      f.size() < 3 ? Autorizacao{RecusaDocumento{Regra::xmlMalFormado, {}}}
                   : AutorizaCancelamento(f[2], venda, dados, VinculoDoSat(m));
  if (const auto* recusa = std::get_if<RecusaDocumento>(&a))
    return Recusada(p.sessao, *recusa);
  const CFeAutorizado* cfe = &std::get<CFeAutorizado>(a);

  Resposta r = RespostaTexto(CamposFiscais(p.sessao, kCupomCancelado) + "|" +
                             CodificaBase64(cfe->xml) + "|" + cfe->timeStamp +
                             "|CFe" + cfe->chave + "|" + cfe->total + "|" +
                             cfe->cpfCnpj + "|" + cfe->assinaturaQrCode);
  r.fiscal = true;
  venda.cancelada = true;
  m.ultimoCancelamento =
      CancelamentoAutorizado{cfe->chave, venda.chave, cfe->xml, cfe->timeStamp};
  m.proximoCFe = m.proximoCFe % 999999 + 1;
  m.ultimaChave = cfe->chave;
  m.dataHoraUltimoCFe = cfe->timeStamp;
  return r;
}

}  // namespace satsim
