// EnviarDadosVenda: the sale goes out compressed behind the activation code,
// and the receipt in the reply comes back inflated and decoded.
#include <cstring>
#include <string_view>

#include "api/blocos_venda.h"
#include "api/compressao.h"
#include "api/documento.h"
#include "api/varredura.h"
#include "encoding/base64.h"
#include "link/estado_porta.h"
#include "link/transacao.h"
#include "satqelmo.h"
#include "state/buffer_retorno.h"
#include "state/log.h"
#include "state/status_erro.h"
#include "state/texto.h"
#include "state/trava_comandos.h"

namespace {

constexpr std::int32_t kLimiteVenda = 8000;
constexpr std::size_t kTamanhoCodigo = 28;
constexpr std::size_t kTamanhoTerceiro = 100;
constexpr char kComandoVenda[] = "EnviarDadosVenda";

constexpr char kMensagemFalhaCompressao[] =
    "Erro ao compactar os dados da venda.";

// The sale as it goes out: without what follows the first "CFe" up to the
// next '>', which strips the attributes of the CFe start tag. A text with no
// '>' after it is left whole. Two pieces of the host's text, so that a
// sale of a megabyte is not copied to cut out a few bytes.
struct VendaAparada {
  std::string_view antes, depois;
};

VendaAparada AparaVenda(std::string_view venda) {
  std::size_t inicio = venda.find("CFe");
  if (inicio == std::string_view::npos) return {venda, {}};
  inicio += 3;
  const std::size_t fim = venda.find('>', inicio);
  if (fim == std::string_view::npos) return {venda, {}};
  return {venda.substr(0, inicio), venda.substr(fim)};
}

// Status message from the reply's second and fourth fields, whatever the
// exchange gave.
void ComponhaMensagemVenda() {
  CampoVarrido campos[] = {
      {kTamanhoCodigo}, {kTamanhoTerceiro}, {kTamanhoBufferRetorno}};
  VarreCampos(BufferRetorno, campos);
  ComponhaMensagemStatus(campos[0].valor, campos[2].valor);
}

// After the sixth '|' the device sends a 4-byte length and a zlib stream of
// the rest of its reply (the Base64 receipt and the fields after it): the
// reply keeps its six fields followed by the inflated text, and the receipt
// alone is decoded for Base64ToAscii.
void TrataDocumento() {
  char* const inflado = reinterpret_cast<char*>(BlocosVenda.inflado);
  inflado[0] = '\0';
  std::size_t inflados = 0;
  char* p = const_cast<char*>(AposSeparador(BufferRetorno, 6));
  if (p != nullptr) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(p);
    const std::size_t resto = BufferRetorno + kTamanhoBufferRetorno - p;
    std::uint32_t m = 0;
    for (std::size_t i = 0; i < 4 && i < resto; ++i)
      m |= std::uint32_t{bytes[i]} << 8 * i;
    if (m != 0) {
      std::int32_t n = 0;
      if (resto > 4)
        n = DescomprimeDados(bytes + 4, resto - 4, BlocosVenda.inflado);
      inflado[n] = '\0';
      inflados = static_cast<std::size_t>(n);
      *p = '\0';
    }
    const std::size_t ocupado = p - BufferRetorno;
    const std::size_t n =
        ComprimentoLimitado(inflado, kTamanhoBufferRetorno - 1 - ocupado);
    std::memcpy(p, inflado, n);
    p[n] = '\0';
    MarcaEscritaRetorno(p + n + 1);
  }
  DecodificaCampoDocumento(std::string_view(inflado, inflados));
  GravaLog(BufferRetorno);
}

// Builds the payload (code, '|', 4-byte length, compressed sale) and sends
// it; false when it was refused before anything was sent.
bool EnviaVenda(std::int32_t sessao, const char* codigoAtivacao,
                VendaAparada venda) {
  if (!ReservaBlocosVenda()) {
    RecusaComando(sessao, BufferRetorno, kMensagemSemMemoria);
    return false;
  }
  const std::int32_t n =
      ComprimeDados({venda.antes, venda.depois}, BlocosVenda.compactada);
  GravaLog({venda.antes, venda.depois});
  if (n < 0) {
    RecusaComando(sessao, BufferRetorno, kMensagemFalhaCompressao);
    return false;
  }
  // The whole request, with the prefix the exchange puts in front, must fit
  // a frame; checked here so that a refusal is the only outcome.
  const std::size_t tamanhoCodigo = std::strlen(codigoAtivacao);
  const std::size_t total = tamanhoCodigo + 1 + 4 + static_cast<std::size_t>(n);
  const std::size_t prefixo = TamanhoPrefixoRequisicao(kComandoVenda, sessao);
  if (total > kMaximoPayloadRequisicao - prefixo) {
    RecusaComando(sessao, BufferRetorno, kMensagemRequisicaoGrande);
    return false;
  }
  std::uint8_t* q = BlocosVenda.payload;
  std::memcpy(q, codigoAtivacao, tamanhoCodigo);
  q[tamanhoCodigo] = '|';
  for (int i = 0; i < 4; ++i)
    q[tamanhoCodigo + 1 + i] = static_cast<std::uint8_t>(n >> 8 * i);
  std::memcpy(q + tamanhoCodigo + 5, BlocosVenda.compactada, n);
  const TrechoSecreto segredos[] = {{0, tamanhoCodigo}};
  EnviaComando(kComandoVenda, sessao, reinterpret_cast<const char*>(q),
               BufferRetorno, kLimiteVenda, static_cast<std::int32_t>(total),
               segredos);
  return true;
}

}  // namespace

extern "C" SATQELMO_EXPORT char* SATQELMO_API EnviarDadosVenda(
    int32_t numeroSessao, const char* codigoAtivacao, const char* dadosVenda) {
  GuardaTravaComandos trava;
  bool enviada = false;
  try {
    enviada = EnviaVenda(numeroSessao, TextoOuVazio(codigoAtivacao),
                         AparaVenda(TextoOuVazio(dadosVenda)));
  } catch (...) {
    RecusaComando(numeroSessao, BufferRetorno, kMensagemSemMemoria);
  }
  // A refused sale keeps the refusal's own message.
  if (!enviada) {
    LimpaBufferDecodificado();
    return BufferRetorno;
  }
  ComponhaMensagemVenda();
  // The receipt replaces the last document; without one it is only cleared.
  if (EstadoPorta.PortaAberta == 1 && BufferRetorno[0] != '\0')
    TrataDocumento();
  else
    LimpaBufferDecodificado();
  return BufferRetorno;
}
