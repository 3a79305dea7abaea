#include "link/transacao.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "link/buffers_transporte.h"
#include "link/busca_resposta.h"
#include "link/escrita_fiscal.h"
#include "link/estado_porta.h"
#include "link/pareamento.h"
#include "link/quadro.h"
#include "link/rastro.h"
#include "platform/plataforma.h"
#include "state/buffer_retorno.h"
#include "state/log.h"
#include "state/status_erro.h"

namespace {

constexpr std::size_t kTamanhoResposta = kTamanhoBufferRetorno;

struct Requisicao {
  const char* comando;
  std::int32_t sessao;
  const char* dados;
  std::size_t tamanhoDados;
  bool modoContagem;
  // Length of the text in front of the parameter data.
  std::size_t tamanhoPrefixo;
};

Requisicao DescreveRequisicao(const char* comando, std::int32_t sessao,
                              const char* dados, std::int32_t contagem) {
  Requisicao r{comando,      sessao,
               dados,        0,
               contagem > 0, TamanhoPrefixoRequisicao(comando, sessao)};
  if (r.modoContagem)
    r.tamanhoDados = static_cast<std::size_t>(contagem);
  else if (dados != nullptr)
    r.tamanhoDados = std::strlen(dados);
  else
    --r.tamanhoPrefixo;  // no parameters, no '|' after the command
  return r;
}

// Builds the request text in BufferRequisicao; returns its length L.
std::size_t MontaRequisicao(const Requisicao& r) {
  char* texto = BuffersTransporte.BufferRequisicao;
  if (r.dados == nullptr && !r.modoContagem) {
    std::snprintf(texto, kTamanhoBufferRequisicao, "%06d|%s", r.sessao,
                  r.comando);
  } else {
    std::snprintf(texto, kTamanhoBufferRequisicao, "%06d|%s|", r.sessao,
                  r.comando);
    std::memcpy(texto + r.tamanhoPrefixo, r.dados, r.tamanhoDados);
  }
  std::size_t l = r.tamanhoPrefixo + r.tamanhoDados;
  texto[l] = '\0';
  Alarga(EscritaTransporte.requisicao, l + 1);
  return l;
}

// The request as the log and the trace show it: up to its first zero byte,
// with every secret replaced by the fixed mask.
std::string RequisicaoVisivel(std::size_t l, const Requisicao& r,
                              std::span<const TrechoSecreto> segredos) {
  const char* texto = BuffersTransporte.BufferRequisicao;
  std::string visivel(texto, r.tamanhoPrefixo);
  std::size_t pos = 0;
  for (const TrechoSecreto& s : segredos) {
    // An empty secret shows as empty: the mask would suggest a code was sent.
    if (s.tamanho == 0 || s.inicio < pos ||
        s.inicio + s.tamanho > r.tamanhoDados)
      continue;
    visivel.append(texto + r.tamanhoPrefixo + pos, s.inicio - pos);
    visivel.append(kMascaraSegredo);
    pos = s.inicio + s.tamanho;
  }
  visivel.append(texto + r.tamanhoPrefixo + pos, l - r.tamanhoPrefixo - pos);
  visivel.resize(std::strlen(visivel.c_str()));
  return visivel;
}

// One read into BufferLeitura of at most `n` bytes; returns the count.
std::uint32_t Le(PortaSerial porta, std::uint32_t n) {
  const std::uint32_t lidos =
      PlataformaLe(porta, BuffersTransporte.BufferLeitura, n);
  Alarga(EscritaTransporte.leitura, lidos);
  return lidos;
}

// The limit as the exchange waits it: whole seconds of it, in milliseconds
// (none for a limit under a second).
std::int64_t LimiteInteiroMs(std::int32_t limiteMs) {
  return std::int64_t{limiteMs / 1000} * 1000;
}

// Reads until the search accepts a frame, or the limit has passed after an
// empty read, both counted from `inicio`, the moment of the write. While
// bytes keep arriving the wait goes on past the limit, but only while a frame
// the search would accept may still complete, and not past twice the limit.
std::size_t RecebeResposta(PortaSerial porta, std::int32_t limiteMs,
                           std::int64_t inicio, BuscaResposta& busca) {
  const std::int64_t limite = LimiteInteiroMs(limiteMs);
  std::uint8_t* recepcao = BuffersTransporte.BufferRecepcao;
  std::size_t recebidos = 0;
  std::uint32_t ultima = 0;
  std::int64_t agora = PlataformaRelogioMs();
  for (;;) {
    if (AvancaBusca(busca, recebidos)) break;
    const std::int64_t passado = agora - inicio;
    if (passado >= limite &&
        (ultima == 0 || !PodeAceitarAinda(busca) || passado >= 2 * limite))
      break;
    // A device that went away sends nothing more: the exchange ends now, as
    // a time-out, instead of waiting out the limit.
    if (ultima == 0 && PlataformaPortaPerdida(porta)) break;
    // What the line already holds is taken in one read, however little of
    // it a frame in view still lacks.
    std::uint32_t naFila = 0;
    if (!PlataformaBytesNaFila(porta, &naFila)) naFila = 0;
    ultima = Le(porta, BytesParaLer(busca, naFila));
    const std::size_t cabe =
        std::min<std::size_t>(ultima, kTamanhoBufferRecepcao - recebidos);
    std::memcpy(recepcao + recebidos, BuffersTransporte.BufferLeitura, cabe);
    recebidos += cabe;
    Alarga(EscritaTransporte.recepcao, recebidos);
    agora = PlataformaRelogioMs();
  }
  return recebidos;
}

// Takes what the device sent before the request and has already arrived,
// without waiting for more, until nothing is left (for at most the
// exchange's limit, and a second, against a device that never stops). False
// when the port could not read so; it is then to be closed.
bool DescartaPendente(PortaSerial porta, std::int32_t limiteMs) {
  const std::int64_t limite =
      std::max<std::int64_t>(LimiteInteiroMs(limiteMs), 1000);
  const std::int64_t inicio = PlataformaRelogioMs();
  for (;;) {
    std::uint32_t lidos = 0;
    if (!PlataformaLeDisponivel(porta, BuffersTransporte.BufferLeitura,
                                kTamanhoBufferLeitura, &lidos))
      return false;
    Alarga(EscritaTransporte.leitura, lidos);
    if (lidos == 0 || PlataformaRelogioMs() - inicio >= limite) return true;
  }
}

enum class Escrita { escrito, falhou, semLeituraImediata };

// Discards stale input, flushes, drains what the device sent before the
// request, and writes the frame in BufferQuadro.
Escrita EscreveQuadro(PortaSerial porta, std::uint32_t tamanho,
                      std::int32_t limiteMs) {
  if (!PlataformaDescartaEntrada(porta)) GravaLog("PurgeComm Error");
  if (!PlataformaEsvaziaSaida(porta, limiteMs))
    GravaLog("FlushFileBuffers Error");
  if (!DescartaPendente(porta, limiteMs)) return Escrita::semLeituraImediata;
  return PlataformaEscreve(porta, BuffersTransporte.BufferQuadro, tamanho)
             ? Escrita::escrito
             : Escrita::falhou;
}

// Clears the reply buffer: BufferRetorno over what was written into it, any
// other over its full size.
void LimpaResposta(char* resposta) {
  if (resposta == BufferRetorno)
    LimpaBufferRetorno();
  else
    std::memset(resposta, 0, kTamanhoResposta);
}

// The error reply, made of the session number and StatusErro's message,
// replaces the reply and is logged. It clears nothing: what an earlier reply
// left behind its terminator stays.
void EscreveRespostaErro(std::int32_t sessao, char* resposta) {
  const int n = std::snprintf(resposta, kTamanhoResposta, "%06d|9999|%s",
                              sessao, StatusErro.mensagem);
  if (n >= 0)
    MarcaEscritaRetorno(
        resposta + std::min<std::size_t>(n + std::size_t{1}, kTamanhoResposta));
  GravaLog(resposta);
}

// The failure ending: the port is closed and the error reply is written.
void EncerraComFalha(std::int32_t sessao, char* resposta, bool registrada) {
  FechaPorta();
  if (!registrada) DefineStatus(kCodigoFalhaPorta, kMensagemFalhaPorta);
  EscreveRespostaErro(sessao, resposta);
}

// Logs the bytes that came before the accepted frame, or all that came when
// none was accepted, besides the frames discarded (the first few of them
// logged one by one, the rest counted here).
void RegistraPulados(const BuscaResposta& busca, std::size_t recebidos) {
  const std::size_t antes = busca.aceito ? *busca.aceito : recebidos;
  if (antes == 0) return;
  char naoListados[48] = "";
  if (busca.naoListados > 0)
    std::snprintf(naoListados, sizeof naoListados, ", %lu of them not listed",
                  static_cast<unsigned long>(busca.naoListados));
  char linha[160];
  std::snprintf(linha, sizeof linha,
                "%lu bytes skipped %s (%lu in %lu discarded frames%s)\r\n",
                static_cast<unsigned long>(antes),
                busca.aceito ? "before the reply" : "without a reply",
                static_cast<unsigned long>(busca.bytesDescartados),
                static_cast<unsigned long>(busca.descartados), naoListados);
  GravaLog(linha);
}

// Moves the accepted frame at `inicio` to the start of BufferRecepcao, where
// the frame parser reads it; returns its length.
std::size_t TrazAoInicio(std::size_t inicio) {
  std::uint8_t* recepcao = BuffersTransporte.BufferRecepcao;
  const std::size_t tamanho =
      std::size_t{LeU32(recepcao + inicio + 9)} + kCabecalhoResposta;
  if (inicio > 0) std::memmove(recepcao, recepcao + inicio, tamanho);
  return tamanho;
}

// The payload goes straight into the cleared reply buffer: it holds at most
// kMaximoPayloadResposta bytes, so the reply text always keeps its
// terminator.
static_assert(kMaximoPayloadResposta < kTamanhoResposta);

std::int32_t ExtraiResposta(std::size_t recebidos, char* resposta) {
  LimpaResposta(resposta);
  RegistroQuadro registro{};
  registro.payloadResposta = reinterpret_cast<std::uint8_t*>(resposta);
  InterpretaQuadro(registro, recebidos);
  const std::size_t n = registro.tamanhoResposta;
  MarcaEscritaRetorno(resposta + n);
  RastreiaLinha("ret <- ", resposta);
  RastreiaLinha(std::string(79, '-'), "");
  return static_cast<std::int32_t>(n);
}

std::int32_t Troca(const char* comando, std::int32_t sessao, const char* dados,
                   char* resposta, std::int32_t limiteMs, std::int32_t contagem,
                   std::span<const TrechoSecreto> segredos) {
  const Requisicao req = DescreveRequisicao(comando, sessao, dados, contagem);
  if (req.tamanhoPrefixo + req.tamanhoDados > kMaximoPayloadRequisicao) {
    RecusaComando(sessao, resposta, kMensagemRequisicaoGrande);
    return 0;
  }

  if (EstadoPorta.PortaAberta == 0 && AbrePortaSerial() == 0) {
    GravaLog("Erro ao tentar abrir a porta");
    EncerraComFalha(sessao, resposta, true);
    return 0;
  }
  if (!BuffersTransporteProntos()) {
    RecusaComando(sessao, resposta, kMensagemSemMemoria);
    return 0;
  }
  LimpaBuffersTransporte();

  const std::size_t l = MontaRequisicao(req);
  const std::string visivel = RequisicaoVisivel(l, req, segredos);
  GravaLog(visivel.c_str());
  std::memcpy(BuffersTransporte.CopiaRequisicao,
              BuffersTransporte.BufferRequisicao, l);
  Alarga(EscritaTransporte.copia, l);
  RastreiaLinha("req -> ", visivel);

  RegistroQuadro registro{};
  registro.sequencia = EstadoPorta.SequenciaQuadro++;
  registro.tamanhoRequisicao = static_cast<std::uint32_t>(l);
  registro.payloadRequisicao = BuffersTransporte.CopiaRequisicao;
  const std::int32_t tamanhoQuadro = MontaQuadro(registro);

  PortaSerial porta = EstadoPorta.HandlePorta;
  Escrita escrita =
      EscreveQuadro(porta, static_cast<std::uint32_t>(tamanhoQuadro), limiteMs);
  if (escrita == Escrita::falhou && PlataformaPortaPerdida(porta)) {
    // The device went away and may be back (a replug, a power cycle) while
    // the port stayed open. Nothing reached it through the old handle, so
    // the port is opened again under the same name, once, and the frame
    // written there.
    FechaPorta();
    if (AbrePortaSerial() != 0) {
      porta = EstadoPorta.HandlePorta;
      escrita = EscreveQuadro(porta, static_cast<std::uint32_t>(tamanhoQuadro),
                              limiteMs);
    }
  }
  if (escrita == Escrita::semLeituraImediata) {
    // Nothing was written: the port that cannot be drained is closed.
    GravaLog("Drain Error\r\n");
    EncerraComFalha(sessao, resposta, false);
    return 0;
  }
  if (escrita != Escrita::escrito) {
    GravaLog("WriteFile Failed!\r\n");
    DefineStatus(kCodigoFalhaEscrita, kMensagemFalhaPorta);
    EncerraComFalha(sessao, resposta, true);
    return 0;
  }

  // The limit runs from the write.
  const std::int64_t escritoEm = PlataformaRelogioMs();
  RegistraEscritaFiscal(comando, sessao, EstadoPorta.NomePorta);

  std::uint32_t modem = 0;
  if (!PlataformaEstadoModem(porta, &modem))
    GravaLog("GetCommModemStatus() Failed!\r\n");
  if (modem & kModemCts) PlataformaRastro("CTS_ON\r\n");
  if (modem & kModemDsr) PlataformaRastro("DSR_ON\r\n");

  RegraPareamento regra =
      RegraDoComando(comando, sessao, req.modoContagem ? nullptr : req.dados);
  if (regra.recuperacao == RegraPareamento::Recuperacao::ultimaSessaoFiscal)
    regra.sessaoFiscalEscrita = SessaoFiscalEscrita(EstadoPorta.NomePorta);
  BuscaResposta busca = IniciaBusca(regra);
  const std::size_t recebidos =
      RecebeResposta(porta, limiteMs, escritoEm, busca);
  EncerraBusca(busca);
  RegistraPulados(busca, recebidos);
  // Only a whole frame is a response: a part of one is a time-out.
  const std::size_t tamanho =
      busca.aceito ? TrazAoInicio(*busca.aceito) : std::size_t{0};
  if (tamanho == 0 || LeU32(BuffersTransporte.BufferRecepcao + 9) == 0) {
    DefineStatus(kCodigoTempoEsgotado, kMensagemTempoEsgotado);
    GravaLog("Request timed out!\r\n");
    EncerraComFalha(sessao, resposta, true);
    return 0;
  }

  const std::int32_t copiados = ExtraiResposta(tamanho, resposta);
  if (resposta[0] == '\0') {
    EncerraComFalha(sessao, resposta, false);
    return 0;
  }
  DefineStatus(kCodigoSucesso, nullptr);
  return copiados;
}

}  // namespace

std::size_t TamanhoPrefixoRequisicao(const char* comando, std::int32_t sessao) {
  return static_cast<std::size_t>(
      std::snprintf(nullptr, 0, "%06d|%s|", sessao, comando));
}

void RecusaComando(std::int32_t sessao, char* resposta, const char* mensagem) {
  DefineStatus(kCodigoFalhaPorta, mensagem);
  EscreveRespostaErro(sessao, resposta);
}

std::int32_t EnviaComando(const char* comando, std::int32_t sessao,
                          const char* dados, char* resposta,
                          std::int32_t limiteMs, std::int32_t contagem,
                          std::span<const TrechoSecreto> segredos) {
  // Nothing may leave an export as an exception: a failed allocation ends the
  // exchange like any other failure.
  try {
    return Troca(comando, sessao, dados, resposta, limiteMs, contagem,
                 segredos);
  } catch (...) {
    DefineStatus(kCodigoFalhaPorta, kMensagemSemMemoria);
    EncerraComFalha(sessao, resposta, true);
    return 0;
  }
}
