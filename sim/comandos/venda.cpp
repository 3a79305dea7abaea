/*
 * Answers a sale by checking in a fixed order, activation code, block, AC signature, framing and
 * inflation, before AutorizaCFe judges the document. A document it refuses goes through Recusada,
 * which picks the result code from the broken rule. On success the reply is built twice,
 * compressed for the line and as plain text for the host. The last sale, the keys and the next
 * number are written at the end, so a refused sale does not use up a number.
 */
#include "sim/comandos/venda.h"

#include <algorithm>
#include <string_view>

#include "sim/documentos/cfe_autorizado.h"
#include "sim/linha/base64.h"
#include "sim/linha/compressao.h"
#include "sim/linha/quadro.h"

namespace satsim {

namespace {

// A document refused by a rule: 06004 for the software house's CNPJ and
// signAC, 06010 for the rest; the rule's code in the third field.
Resposta Recusada(const std::string& sessao, const RecusaDocumento& recusa) {
  const bool vinculo = recusa.regra == Regra::cnpjSoftwareHouse ||
                       recusa.regra == Regra::assinaturaAc;
  // ResultadoSat only views its text, so this string has to outlive the RecusaFiscal call below.
  const std::string mensagem = recusa.Mensagem();
  const ResultadoSat resultado{
      vinculo ? kVendaVinculoNaoConfere.codigo : kVendaInvalida.codigo,
      mensagem};
  return RecusaFiscal(sessao, resultado, true, recusa.Rejeicao());
}

// Framing and inflation errors are reported as malformed XML, which Recusada maps to 06010.
Resposta Invalida(const std::string& sessao) {
  return Recusada(sessao, RecusaDocumento{Regra::xmlMalFormado, {}});
}

}  // namespace

Resposta EnviaDadosVenda(const Pedido& p, ContextoComando& c) {
  const auto parametros = p.parametros;
  // Only the first '|' separates: the bytes after it are binary and may contain others. With no
  // '|' the whole input is taken as the code, so a wrong code is refused before the missing
  // document is.
  const auto barra = std::find(parametros.begin(), parametros.end(), '|');
  const std::string codigo(parametros.begin(), barra);
  if (const auto recusa = RecusaAcesso(c, "06", codigo))
    return RecusaFiscal(p.sessao, *recusa, false);
  if (c.memoria.bloqueado) return RecusaFiscal(p.sessao, kVendaBloqueado);
  if (c.memoria.assinaturaAc.empty())
    return RecusaFiscal(p.sessao, kVendaNaoVinculado);

  if (barra == parametros.end()) return Invalida(p.sessao);
  const std::span<const uint8_t> resto(barra + 1, parametros.end());
  if (resto.size() < 4) return Invalida(p.sessao);
  const uint32_t n = LeLittleEndian32(resto.data());
  // The size check above keeps the subtraction from wrapping. With 10 bytes left, N may be 1 to 6;
  // 7 is refused, and bytes beyond N are ignored.
  if (n == 0 || n > resto.size() - 4) return Invalida(p.sessao);
  std::string documento;
  switch (InflaZlib(resto.subspan(4, n), kMaiorVenda, &documento)) {
    case ResultadoInflacao::ok:
      break;
    case ResultadoInflacao::grandeDemais:
      return RecusaFiscal(p.sessao, kVendaGrandeDemais);
    case ResultadoInflacao::corrompido:
      return Invalida(p.sessao);
  }
  MemoriaSat& m = c.memoria;
  const Autorizacao a = AutorizaCFe(documento, NovaEmissao(c, m.proximoCFe),
                                    m.contribuinte, VinculoDoSat(m));
  if (const auto* recusa = std::get_if<RecusaDocumento>(&a))
    return Recusada(p.sessao, *recusa);
  const CFeAutorizado* cfe = &std::get<CFeAutorizado>(a);

  const std::string campos = CamposFiscais(p.sessao, kVendaEmitida) + "|";
  const std::string documentos =
      CodificaBase64(cfe->xml) + "|" + cfe->timeStamp + "|CFe" + cfe->chave +
      "|" + cfe->total + "|" + cfe->cpfCnpj + "|" + cfe->assinaturaQrCode;
  const std::vector<uint8_t> bloco = ComprimeZlib(documentos);
  Resposta r;
  r.linha.assign(campos.begin(), campos.end());
  uint8_t tamanho[4];
  EscreveLittleEndian32(static_cast<uint32_t>(bloco.size()), tamanho);
  r.linha.insert(r.linha.end(), tamanho, tamanho + 4);
  r.linha.insert(r.linha.end(), bloco.begin(), bloco.end());
  r.host = campos + documentos;
  r.fiscal = true;

  VendaAutorizada v;
  v.numeroCFe = m.proximoCFe;
  v.chave = cfe->chave;
  v.xml = cfe->xml;
  v.total = cfe->total;
  v.cpfCnpj = cfe->cpfCnpj;
  v.timeStamp = cfe->timeStamp;
  v.instante = c.agora;
  m.ultimaVenda = std::move(v);
  // Runs from 1 to 999999 and wraps: 123 gives 124, 999999 gives 0 + 1 = 1, so 0 is not issued.
  m.proximoCFe = m.proximoCFe % 999999 + 1;
  if (m.primeiraChave.empty()) m.primeiraChave = cfe->chave;
  m.ultimaChave = cfe->chave;
  m.dataHoraUltimoCFe = cfe->timeStamp;
  return r;
}

}  // namespace satsim
