#include "sim/comandos/venda.h"

#include <algorithm>
#include <string_view>

#include "sim/documentos/cfe_autorizado.h"
#include "sim/linha/base64.h"
#include "sim/linha/compressao.h"
#include "sim/linha/quadro.h"

namespace satsim {

namespace {

Resposta Invalida(const std::string& sessao) {
  return RecusaFiscal(sessao, kVendaInvalida, true, kRejeicaoConteudo);
}

}  // namespace

Resposta EnviaDadosVenda(const Pedido& p, ContextoComando& c) {
  const auto parametros = p.parametros;
  const auto barra = std::find(parametros.begin(), parametros.end(), '|');
  const std::string codigo(parametros.begin(), barra);
  if (const auto recusa = RecusaAcesso(c, "06", codigo))
    return RecusaFiscal(p.sessao, *recusa, false);
  if (c.memoria.bloqueado) return RecusaFiscal(p.sessao, kVendaBloqueado);

  if (barra == parametros.end()) return Invalida(p.sessao);
  const std::span<const uint8_t> resto(barra + 1, parametros.end());
  if (resto.size() < 4) return Invalida(p.sessao);
  const uint32_t n = LeLittleEndian32(resto.data());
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
  const auto cfe = AutorizaCFe(documento, NovaEmissao(c, m.proximoCFe));
  if (!cfe) return Invalida(p.sessao);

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
  m.proximoCFe = m.proximoCFe % 999999 + 1;
  if (m.primeiraChave.empty()) m.primeiraChave = cfe->chave;
  m.ultimaChave = cfe->chave;
  m.dataHoraUltimoCFe = cfe->timeStamp;
  return r;
}

}  // namespace satsim
