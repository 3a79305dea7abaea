// TesteFimAFim: "<code>|<sale document>", sent as plain text. The device
// authorises a test CF-e, numbered apart from the sales, and answers with its
// Base64, time stamp, number and key (nine fields).
#include "sim/comandos/comandos.h"
#include "sim/comandos/venda.h"
#include "sim/documentos/cfe_autorizado.h"
#include "sim/linha/base64.h"

namespace satsim {

Resposta TestaFimAFim(const Pedido& p, ContextoComando& c) {
  MemoriaSat& m = c.memoria;
  const auto f = DivideParametros(p.parametros, 2);
  if (const auto recusa = RecusaAcesso(c, "09", f[0]))
    return RespostaPadrao(p.sessao, *recusa);
  if (f.size() < 2 || f[1].size() > kMaiorVenda)
    return RespostaPadrao(p.sessao, kTesteInvalido);
  const Autorizacao a = AutorizaCFe(f[1], NovaEmissao(c, m.proximoTeste),
                                    m.contribuinte, VinculoDoSat(m));
  // A refusal names its rule in the SEFAZ code and text fields.
  if (const auto* recusa = std::get_if<RecusaDocumento>(&a)) {
    const std::string mensagem = recusa->Mensagem();
    std::string t = p.sessao + "|" + std::string(kTesteInvalido.codigo) + "|" +
                    std::string(kTesteInvalido.mensagem) + "|" +
                    std::string(recusa->Rejeicao()) + "|" + mensagem;
    return RespostaTexto(std::move(t));
  }
  const CFeAutorizado* cfe = &std::get<CFeAutorizado>(a);
  m.proximoTeste = m.proximoTeste % 999999 + 1;
  // A device's success reply leaves cod empty here.
  return RespostaPadrao(p.sessao, kTesteEmitido,
                        {CodificaBase64(cfe->xml), cfe->timeStamp,
                         cfe->chave.substr(31, 6), "CFe" + cfe->chave},
                        "");
}

}  // namespace satsim
