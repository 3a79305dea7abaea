/*
 * Answers a sale request: checks run from device state to activation code to length to document,
 * and the first that fails returns a six-field error with no sale attached. A request that passes
 * the early ones is inflated, turned into an authorised CF-e by AutorizaCFe and answered with
 * plain fields followed by a compressed block. Nothing here keeps state between calls: the caller
 * supplies it in the context and gets the authorised sale back beside the reply bytes.
 */
#include "sim/venda.h"

#include <algorithm>
#include <string_view>

#include "sim/base64.h"
#include "sim/compressao.h"
#include "sim/quadro.h"
#include "sim/requisicao.h"
#include "sim/textos.h"

namespace satsim {

namespace {

// Six fields, five '|', nothing after them.
ResultadoVenda Erro(const std::string& sessao, std::string_view codigo,
                    std::string_view mensagem,
                    std::string_view rejeicao = kSemCodigoSefaz) {
  const std::string texto =
      JuntaCampos({sessao, codigo, rejeicao, mensagem, "", ""});
  return {std::vector<uint8_t>(texto.begin(), texto.end()), std::nullopt};
}

ResultadoVenda Invalida(const std::string& sessao) {
  return Erro(sessao, kCodigoVendaInvalida, kMensagemVendaInvalida,
              kRejeicaoVendaInvalida);
}

}  // namespace

ResultadoVenda ProcessaVenda(const std::string& sessao,
                             std::span<const uint8_t> parametros,
                             const ContextoVenda& contexto) {
  if (contexto.estado == EstadoDispositivo::naoAtivado)
    return Erro(sessao, kCodigoVendaNaoAtivado, kMensagemVendaNaoAtivado);
  const auto barra = std::find(parametros.begin(), parametros.end(), '|');
  const std::string codigo(parametros.begin(), barra);
  // Without a '|' the whole input became codigo; refusing here also keeps barra + 1 below from
  // stepping past the end.
  if (barra == parametros.end() || codigo != contexto.codigoAtivacao)
    return Erro(sessao, kCodigoVendaAtivacaoInvalida,
                kMensagemVendaAtivacaoInvalida);
  // Tested after the code, so a wrong code on a blocked device gets 06001, not 06006.
  if (contexto.estado == EstadoDispositivo::bloqueado)
    return Erro(sessao, kCodigoVendaBloqueado, kMensagemVendaBloqueado);

  const std::span<const uint8_t> resto(barra + 1, parametros.end());
  if (resto.size() < 4) return Invalida(sessao);
  const uint32_t n = LeLittleEndian32(resto.data());
  // The size check above keeps this subtraction from wrapping. With 10 bytes left, n may be 1 to
  // 6; bytes beyond n are ignored.
  if (n == 0 || n > resto.size() - 4) return Invalida(sessao);
  std::string documento;
  switch (InflaZlib(resto.subspan(4, n), kMaiorVenda, &documento)) {
    case ResultadoInflacao::ok:
      break;
    case ResultadoInflacao::grandeDemais:
      return Erro(sessao, kCodigoVendaGrandeDemais, kMensagemVendaGrandeDemais);
    case ResultadoInflacao::corrompido:
      return Invalida(sessao);
  }
  const auto cfe = AutorizaCFe(documento, contexto.emissao);
  if (!cfe) return Invalida(sessao);

  const std::string campos =
      CamposFechados({sessao, kCodigoVendaEmitida, kSemCodigoSefaz,
                      kMensagemVendaEmitida, "", ""});
  // The Base64 alphabet has no '|', so the XML cannot upset the split into fields.
  const std::vector<uint8_t> bloco = ComprimeZlib(
      JuntaCampos({CodificaBase64(cfe->xml), cfe->timeStamp, "CFe" + cfe->chave,
                   cfe->total, cfe->cpfCnpj, cfe->assinaturaQrCode}));
  ResultadoVenda r;
  r.resposta.assign(campos.begin(), campos.end());
  uint8_t m[4];
  EscreveLittleEndian32(static_cast<uint32_t>(bloco.size()), m);
  r.resposta.insert(r.resposta.end(), m, m + 4);
  r.resposta.insert(r.resposta.end(), bloco.begin(), bloco.end());
  r.autorizada = VendaAutorizada{contexto.emissao.numeroCFe,
                                 cfe->chave,
                                 cfe->xml,
                                 cfe->total,
                                 cfe->cpfCnpj,
                                 cfe->timeStamp};
  return r;
}

}  // namespace satsim
