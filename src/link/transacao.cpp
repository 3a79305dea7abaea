#include "link/transacao.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "link/buffers_transporte.h"
#include "link/estado_porta.h"
#include "link/quadro.h"
#include "link/resposta_atrasada.h"
#include "link/sessoes_atrasadas.h"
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

// True when BufferRecepcao holds a whole data frame of which `recebidos`
// bytes arrived, with a payload that fits it.
bool QuadroCompleto(std::size_t recebidos) {
  if (recebidos < kInicioPayloadResposta) return false;
  std::uint32_t d = LeU32(BuffersTransporte.BufferRecepcao + 9);
  return d <= kMaximoPayloadResposta && recebidos >= d + kCabecalhoResposta;
}

// False once the frame can no longer complete within BufferRecepcao.
bool PodeCompletar(std::size_t recebidos) {
  if (recebidos >= kTamanhoBufferRecepcao) return false;
  if (recebidos < kInicioPayloadResposta) return true;
  return LeU32(BuffersTransporte.BufferRecepcao + 9) <= kMaximoPayloadResposta;
}

// How many bytes the next read asks for: the header's missing bytes until it
// has come, then exactly what the frame it declares still lacks, so that the
// read returns as soon as the frame is complete rather than when the line
// falls quiet. A frame that cannot fit the buffer is read as it comes, a
// whole BufferLeitura at a time, until the limit ends it.
std::uint32_t BytesQueFaltam(std::size_t recebidos) {
  if (recebidos < kInicioPayloadResposta)
    return static_cast<std::uint32_t>(kInicioPayloadResposta - recebidos);
  if (!PodeCompletar(recebidos)) return kTamanhoBufferLeitura;
  const std::uint32_t d = LeU32(BuffersTransporte.BufferRecepcao + 9);
  const std::size_t falta = std::size_t{d} + kCabecalhoResposta - recebidos;
  return static_cast<std::uint32_t>(
      std::min<std::size_t>(falta, kTamanhoBufferLeitura));
}

void Rastreia(const char* a, const char* b, const char* c) {
  PlataformaRastro(a);
  PlataformaRastro(b);
  PlataformaRastro(c);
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

// When the complete frame at the start of BufferRecepcao is the late answer
// to an earlier request, takes it out (the bytes behind it become the start
// of the next frame) and returns true.
bool DescartaRespostaAtrasada(std::size_t& recebidos, const char* comando) {
  std::uint8_t* recepcao = BuffersTransporte.BufferRecepcao;
  if (recepcao[0] != kControleDados) return false;
  const std::uint32_t d = LeU32(recepcao + 9);
  const std::string_view texto(
      reinterpret_cast<const char*>(recepcao + kInicioPayloadResposta), d);
  std::int32_t sessao = 0;
  if (!RespostaAtrasada(texto, comando, &sessao)) return false;

  char aviso[64];
  std::snprintf(aviso, sizeof aviso, "Late reply of session %06d discarded\r\n",
                sessao);
  GravaLog(aviso);
  std::snprintf(aviso, sizeof aviso, "%06d", sessao);
  Rastreia("late <- ", aviso, "\n");
  const std::size_t quadro = std::size_t{d} + kCabecalhoResposta;
  std::memmove(recepcao, recepcao + quadro, recebidos - quadro);
  recebidos -= quadro;
  std::memset(recepcao + recebidos, 0, quadro);
  return true;
}

// Reads until a frame is complete or the limit has passed after an empty
// read, both counted from `inicio`, the moment of the write. While bytes
// keep arriving the wait goes on past the limit, but not past twice the
// limit, and not at all once the frame cannot fit the buffer. A late answer
// to an earlier request is discarded on the way.
std::size_t RecebeResposta(PortaSerial porta, std::int32_t limiteMs,
                           std::int64_t inicio, const char* comando) {
  const std::int64_t limite = LimiteInteiroMs(limiteMs);
  std::uint8_t* recepcao = BuffersTransporte.BufferRecepcao;
  std::size_t recebidos = 0;
  std::uint32_t ultima = 0;
  std::int64_t agora = PlataformaRelogioMs();
  for (;;) {
    std::int64_t passado = agora - inicio;
    if (passado >= limite &&
        (ultima == 0 || !PodeCompletar(recebidos) || passado >= 2 * limite))
      break;
    if (QuadroCompleto(recebidos)) {
      if (!DescartaRespostaAtrasada(recebidos, comando)) break;
      continue;
    }
    // A device that went away sends nothing more: the exchange ends now, as
    // a time-out, instead of waiting out the limit.
    if (ultima == 0 && PlataformaPortaPerdida(porta)) break;
    ultima = Le(porta, BytesQueFaltam(recebidos));
    std::size_t cabe =
        std::min<std::size_t>(ultima, kTamanhoBufferRecepcao - recebidos);
    std::memcpy(recepcao + recebidos, BuffersTransporte.BufferLeitura, cabe);
    recebidos += cabe;
    Alarga(EscritaTransporte.recepcao, recebidos);
    agora = PlataformaRelogioMs();
  }
  return recebidos;
}

// Discards what the device sent before the request, up to an empty read, for
// at most the exchange's limit (and at least one read, and a second).
void DescartaPendente(PortaSerial porta, std::int32_t limiteMs) {
  const std::int64_t limite =
      std::max<std::int64_t>(LimiteInteiroMs(limiteMs), 1000);
  const std::int64_t inicio = PlataformaRelogioMs();
  while (Le(porta, kTamanhoBufferLeitura) != 0 &&
         PlataformaRelogioMs() - inicio < limite) {
  }
}

// Discards stale input, flushes, drains what the device sent before the
// request, and writes the frame in BufferQuadro; true when written.
bool EscreveQuadro(PortaSerial porta, std::uint32_t tamanho,
                   std::int32_t limiteMs) {
  if (!PlataformaDescartaEntrada(porta)) GravaLog("PurgeComm Error");
  if (!PlataformaEsvaziaSaida(porta, limiteMs))
    GravaLog("FlushFileBuffers Error");
  DescartaPendente(porta, limiteMs);
  return PlataformaEscreve(porta, BuffersTransporte.BufferQuadro, tamanho);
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
  Rastreia("ret <- ", resposta, "\n");
  PlataformaRastro(std::string(79, '-').c_str());
  PlataformaRastro("\n");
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
    EncerraComFalha(sessao, resposta, false);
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
  Rastreia("req -> ", visivel.c_str(), "\n");

  RegistroQuadro registro{};
  registro.sequencia = EstadoPorta.SequenciaQuadro++;
  registro.tamanhoRequisicao = static_cast<std::uint32_t>(l);
  registro.payloadRequisicao = BuffersTransporte.CopiaRequisicao;
  const std::int32_t tamanhoQuadro = MontaQuadro(registro);

  PortaSerial porta = EstadoPorta.HandlePorta;
  bool escrito =
      EscreveQuadro(porta, static_cast<std::uint32_t>(tamanhoQuadro), limiteMs);
  if (!escrito && PlataformaPortaPerdida(porta)) {
    // The device went away and may be back (a replug, a power cycle) while
    // the port stayed open. Nothing reached it through the old handle, so
    // the port is opened again under the same name, once, and the frame
    // written there.
    FechaPorta();
    if (AbrePortaSerial() != 0) {
      porta = EstadoPorta.HandlePorta;
      escrito = EscreveQuadro(porta, static_cast<std::uint32_t>(tamanhoQuadro),
                              limiteMs);
    }
  }
  if (!escrito) {
    GravaLog("WriteFile Failed!\r\n");
    DefineStatus(kCodigoFalhaEscrita, kMensagemFalhaPorta);
    EncerraComFalha(sessao, resposta, true);
    return 0;
  }

  // The limit runs from the write; from now on an answer of this session is
  // this request's own.
  const std::int64_t escritoEm = PlataformaRelogioMs();
  RetiraSessaoAtrasada(sessao);

  std::uint32_t modem = 0;
  if (!PlataformaEstadoModem(porta, &modem))
    GravaLog("GetCommModemStatus() Failed!\r\n");
  if (modem & kModemCts) PlataformaRastro("CTS_ON\r\n");
  if (modem & kModemDsr) PlataformaRastro("DSR_ON\r\n");

  const std::size_t recebidos =
      RecebeResposta(porta, limiteMs, escritoEm, comando);
  // Only a whole frame is a response: a part of one is a time-out. The
  // device got the request, so its answer may still come, late.
  if (!QuadroCompleto(recebidos) ||
      LeU32(BuffersTransporte.BufferRecepcao + 9) == 0) {
    AnotaSessaoAtrasada(sessao);
    DefineStatus(kCodigoTempoEsgotado, kMensagemTempoEsgotado);
    GravaLog("Request timed out!\r\n");
    EncerraComFalha(sessao, resposta, true);
    return 0;
  }

  const std::int32_t copiados = ExtraiResposta(recebidos, resposta);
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
