// EnviarDadosVenda: the sale goes out compressed behind the activation code,
// and the receipt in the reply comes back inflated and decoded.
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "api/buffer_retorno.h"
#include "api/compressao.h"
#include "api/log.h"
#include "api/status_erro.h"
#include "api/texto.h"
#include "api/varredura.h"
#include "encoding/base64.h"
#include "link/estado_porta.h"
#include "link/transacao.h"
#include "satqelmo.h"

namespace {

constexpr std::int32_t kLimiteVenda = 8000;
constexpr std::size_t kTamanhoCodigo = 28;
constexpr std::size_t kTamanhoTerceiro = 100;
constexpr std::size_t kTamanhoBloco = 2097152;

constexpr char kMensagemFalhaCompressao[] =
    "Erro ao compactar os dados da venda.";

using Bloco = std::unique_ptr<std::uint8_t[]>;

Bloco NovoBloco() {
  return Bloco(new (std::nothrow) std::uint8_t[kTamanhoBloco]());
}

// Removes what follows the first "CFe" up to the next '>', which strips the
// attributes of the CFe start tag. A text with no '>' after it is left whole.
void AparaVenda(std::string& venda) {
  std::size_t inicio = venda.find("CFe");
  if (inicio == std::string::npos) return;
  inicio += 3;
  std::size_t fim = venda.find('>', inicio);
  if (fim == std::string::npos) return;
  venda.erase(inicio, fim - inicio);
}

// Status message from the reply's second and fourth fields, whatever the
// exchange gave.
void ComponhaMensagemVenda() {
  char codigo[kTamanhoCodigo] = {};
  char terceiro[kTamanhoTerceiro] = {};
  std::unique_ptr<char[]> mensagem(new (std::nothrow) char[kTamanhoBloco]());
  if (!mensagem) return;
  const CampoVarrido campos[] = {{codigo, sizeof codigo},
                                 {terceiro, sizeof terceiro},
                                 {mensagem.get(), kTamanhoBloco}};
  VarreCampos(BufferRetorno, campos);
  ComponhaMensagemStatus(codigo, mensagem.get());
}

// After the sixth '|' the device sends a 4-byte length and a zlib stream of
// the Base64 receipt: the reply keeps its six fields followed by the
// inflated text, which is also decoded for Base64ToAscii.
void TrataDocumento() {
  Bloco inflado = NovoBloco();
  if (!inflado) return;
  char* p = BufferRetorno;
  for (int i = 0; i < 6 && p != nullptr; ++i) {
    p = std::strchr(p, '|');
    if (p != nullptr) ++p;
  }
  if (p != nullptr) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(p);
    const std::size_t resto = BufferRetorno + kTamanhoBufferRetorno - p;
    std::uint32_t m = 0;
    for (std::size_t i = 0; i < 4 && i < resto; ++i)
      m |= std::uint32_t{bytes[i]} << 8 * i;
    if (m != 0) {
      if (resto > 4) DescomprimeDados(bytes + 4, resto - 4, inflado.get());
      *p = '\0';
    }
    const std::size_t ocupado = p - BufferRetorno;
    const char* texto = reinterpret_cast<const char*>(inflado.get());
    const std::size_t n =
        ComprimentoLimitado(texto, kTamanhoBufferRetorno - 1 - ocupado);
    std::memcpy(p, texto, n);
    p[n] = '\0';
    MarcaEscritaRetorno(p + n + 1);
  }
  DecodificaBase64(reinterpret_cast<const char*>(inflado.get()));
  GravaLog(BufferRetorno);
}

// Builds the payload (code, '|', 4-byte length, compressed sale) and sends
// it; false when it was refused before anything was sent.
bool EnviaVenda(std::int32_t sessao, const char* codigoAtivacao,
                const std::string& venda) {
  Bloco compactada = NovoBloco();
  Bloco payload = NovoBloco();
  if (!compactada || !payload) {
    RecusaComando(sessao, BufferRetorno, kMensagemSemMemoria);
    return false;
  }
  const std::int32_t n = ComprimeDados(venda.c_str(), compactada.get());
  GravaLog(venda.c_str());
  if (n < 0) {
    RecusaComando(sessao, BufferRetorno, kMensagemFalhaCompressao);
    return false;
  }
  const std::size_t tamanhoCodigo = std::strlen(codigoAtivacao);
  const std::size_t total = tamanhoCodigo + 1 + 4 + static_cast<std::size_t>(n);
  if (total > kMaximoPayloadRequisicao) {
    RecusaComando(sessao, BufferRetorno, kMensagemRequisicaoGrande);
    return false;
  }
  std::uint8_t* q = payload.get();
  std::memcpy(q, codigoAtivacao, tamanhoCodigo);
  q[tamanhoCodigo] = '|';
  for (int i = 0; i < 4; ++i)
    q[tamanhoCodigo + 1 + i] = static_cast<std::uint8_t>(n >> 8 * i);
  std::memcpy(q + tamanhoCodigo + 5, compactada.get(), n);
  const TrechoSecreto segredos[] = {{0, tamanhoCodigo}};
  EnviaComando("EnviarDadosVenda", sessao, reinterpret_cast<const char*>(q),
               BufferRetorno, kLimiteVenda, static_cast<std::int32_t>(total),
               segredos);
  return true;
}

}  // namespace

extern "C" SATQELMO_EXPORT char* SATQELMO_API EnviarDadosVenda(
    int32_t numeroSessao, const char* codigoAtivacao, const char* dadosVenda) {
  bool enviada = false;
  try {
    std::string venda = TextoOuVazio(dadosVenda);
    AparaVenda(venda);
    enviada = EnviaVenda(numeroSessao, TextoOuVazio(codigoAtivacao), venda);
  } catch (...) {
    RecusaComando(numeroSessao, BufferRetorno, kMensagemSemMemoria);
  }
  LimpaBufferDecodificado();
  // A refused sale keeps the refusal's own message.
  if (!enviada) return BufferRetorno;
  ComponhaMensagemVenda();
  if (EstadoPorta.PortaAberta == 1 && BufferRetorno[0] != '\0')
    TrataDocumento();
  return BufferRetorno;
}
