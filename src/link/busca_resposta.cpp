#include "link/busca_resposta.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "link/buffers_transporte.h"
#include "link/quadro.h"
#include "platform/plataforma.h"
#include "state/log.h"

namespace {

// Running sums of BufferRecepcao's bytes, modulo 256: somas[i] is the sum of
// the first i bytes. Any frame's checksum is then one subtraction, so the
// search stays linear in what arrived.
std::array<std::uint8_t, kTamanhoBufferRecepcao + 1> somas;

// The control codes a device answers with besides data: ACK, DC1, NAK, SYN.
bool CodigoDeControle(std::uint8_t c) {
  return c == 6 || c == 17 || c == 21 || c == 22;
}

const std::uint8_t* Recepcao() { return BuffersTransporte.BufferRecepcao; }

std::uint32_t PayloadEm(std::size_t inicio) {
  return LeU32(Recepcao() + inicio + 9);
}

// The length of a frame at `inicio` declaring `d` payload bytes, or none when
// it cannot fit BufferRecepcao.
std::optional<std::size_t> TamanhoQueCabe(std::size_t inicio, std::uint32_t d) {
  if (d > kMaximoPayloadResposta) return std::nullopt;
  const std::size_t tamanho = std::size_t{d} + kCabecalhoResposta;
  if (inicio + tamanho > kTamanhoBufferRecepcao) return std::nullopt;
  return tamanho;
}

std::string_view Payload(std::size_t inicio, std::size_t n) {
  return {reinterpret_cast<const char*>(Recepcao() + inicio +
                                        kInicioPayloadResposta),
          n};
}

bool ChecksumConfere(std::size_t inicio, std::uint32_t d) {
  const std::size_t fim = inicio + kInicioPayloadResposta + d;
  const auto soma = static_cast<std::uint8_t>(somas[fim] - somas[inicio + 1]);
  return soma == Recepcao()[fim];
}

void Descarta(BuscaResposta& b, std::size_t inicio, std::uint32_t d) {
  const std::size_t tamanho = std::size_t{d} + kCabecalhoResposta;
  b.saltoAte = std::max(b.saltoAte, inicio + tamanho);
  ++b.descartados;
  b.bytesDescartados += tamanho;
  const std::string_view texto = Payload(inicio, d);
  const auto sessao = SessaoDaResposta(texto);
  char linha[96];
  std::snprintf(linha, sizeof linha,
                "Reply of session %06d discarded: the request is %06d\r\n",
                sessao.value_or(0), b.regra.sessao);
  GravaLog(linha);
  std::snprintf(linha, sizeof linha, "skip <- %06d (req %06d)\n",
                sessao.value_or(0), b.regra.sessao);
  PlataformaRastro(linha);
}

// The frame at the first byte, once it is whole: a control frame, a data
// frame of this request, or one that cannot be paired is the reply, whatever
// its checksum; a data frame of another session is discarded.
bool DecideInicio(BuscaResposta& b) {
  if (b.recebidos < kInicioPayloadResposta) return false;
  const std::uint32_t d = PayloadEm(0);
  const auto tamanho = TamanhoQueCabe(0, d);
  if (!tamanho) {
    b.inicioAberto = false;
    return false;
  }
  if (*tamanho > b.recebidos) return false;
  b.inicioAberto = false;
  const std::uint8_t controle = Recepcao()[0];
  if (controle != kControleDados) {
    if (!CodigoDeControle(controle)) return false;
    b.aceito = 0;
    return true;
  }
  if (Pareia(b.regra, Payload(0, d)) == Pareamento::outro) {
    Descarta(b, 0, d);
    return false;
  }
  b.aceito = 0;
  return true;
}

// A whole data frame behind skipped bytes: the reply only when it is paired
// and its checksum matches. One of another session with a matching checksum
// is a frame and is discarded; anything else is not a frame at all.
bool AvaliaCandidato(BuscaResposta& b, std::size_t inicio) {
  const std::uint32_t d = PayloadEm(inicio);
  if (!ChecksumConfere(inicio, d)) return false;
  switch (Pareia(b.regra, Payload(inicio, d))) {
    case Pareamento::proprio:
      b.aceito = inicio;
      return true;
    case Pareamento::outro:
      Descarta(b, inicio, d);
      return false;
    case Pareamento::semSessao:
      return false;
  }
  return false;
}

// What arrived of the payload of the frame at `inicio`, whose header came.
std::string_view PayloadChegado(const BuscaResposta& b, std::size_t inicio) {
  const std::uint32_t d = PayloadEm(inicio);
  return Payload(inicio, std::min<std::size_t>(
                             b.recebidos - inicio - kInicioPayloadResposta, d));
}

// True while what arrived of the payload at `inicio` may still be the first
// field of a session this request accepts.
bool AindaPodeSerSessao(const BuscaResposta& b, std::size_t inicio) {
  const std::uint32_t d = PayloadEm(inicio);
  const std::string_view chegou = PayloadChegado(b, inicio);
  return PodeSerSessao(chegou, d) && !NomeiaOutraSessao(b.regra, chegou, d);
}

// True while the frame at the first byte, not yet whole, may still be
// accepted.
bool InicioPodeSerAceito(const BuscaResposta& b) {
  if (b.recebidos < kInicioPayloadResposta) return true;
  const std::uint8_t controle = Recepcao()[0];
  if (controle != kControleDados) return CodigoDeControle(controle);
  return !NomeiaOutraSessao(b.regra, PayloadChegado(b, 0), PayloadEm(0));
}

// Judges the incomplete frames followed so far that have become whole, and
// drops those whose first field shows they never will be the reply.
bool AvaliaCandidatos(BuscaResposta& b) {
  std::size_t mantidos = 0;
  bool achou = false;
  for (std::size_t k = 0; k < b.quantidadeCandidatos; ++k) {
    const std::size_t inicio = b.candidatos[k];
    // Inside a frame already discarded: part of it, not a frame.
    if (inicio < b.saltoAte) continue;
    if (achou) {
      b.candidatos[mantidos++] = inicio;
      continue;
    }
    const std::size_t tamanho = PayloadEm(inicio) + kCabecalhoResposta;
    if (inicio + tamanho <= b.recebidos) {
      achou = AvaliaCandidato(b, inicio);
    } else if (AindaPodeSerSessao(b, inicio)) {
      b.candidatos[mantidos++] = inicio;
    }
  }
  b.quantidadeCandidatos = mantidos;
  return achou;
}

// Looks at every offset whose header has arrived and was not looked at yet.
bool Varre(BuscaResposta& b) {
  const std::uint8_t* f = Recepcao();
  std::size_t t = std::max(b.varrido, b.saltoAte);
  for (; t + kInicioPayloadResposta <= b.recebidos; ++t) {
    if (t < b.saltoAte) t = b.saltoAte;
    if (t + kInicioPayloadResposta > b.recebidos) break;
    if (f[t] != kControleDados) continue;
    const auto tamanho = TamanhoQueCabe(t, PayloadEm(t));
    if (!tamanho) continue;
    if (t + *tamanho <= b.recebidos) {
      if (AvaliaCandidato(b, t)) {
        b.varrido = t + 1;
        return true;
      }
      continue;
    }
    if (b.quantidadeCandidatos < kMaximoCandidatos && AindaPodeSerSessao(b, t))
      b.candidatos[b.quantidadeCandidatos++] = t;
  }
  b.varrido = t;
  return false;
}

// The first offset at or after the scan's end that may start a frame whose
// header has not come whole yet.
std::optional<std::size_t> InicioNaCauda(const BuscaResposta& b) {
  const std::size_t de = std::max({b.varrido, b.saltoAte, std::size_t{1}});
  for (std::size_t t = de; t < b.recebidos; ++t)
    if (Recepcao()[t] == kControleDados) return t;
  return std::nullopt;
}

}  // namespace

BuscaResposta IniciaBusca(const RegraPareamento& regra) {
  BuscaResposta b;
  b.regra = regra;
  somas[0] = 0;
  return b;
}

bool AvancaBusca(BuscaResposta& b, std::size_t recebidos) {
  if (b.aceito) return true;
  const std::uint8_t* f = Recepcao();
  recebidos = std::min(recebidos, kTamanhoBufferRecepcao);
  for (std::size_t i = b.recebidos; i < recebidos; ++i)
    somas[i + 1] = static_cast<std::uint8_t>(somas[i] + f[i]);
  b.recebidos = std::max(b.recebidos, recebidos);
  if (b.inicioAberto && DecideInicio(b)) return true;
  if (AvaliaCandidatos(b)) return true;
  return Varre(b);
}

bool PodeAceitarAinda(const BuscaResposta& b) {
  if (b.aceito) return true;
  if (b.recebidos >= kTamanhoBufferRecepcao) return false;
  return (b.inicioAberto && InicioPodeSerAceito(b)) ||
         b.quantidadeCandidatos > 0 || InicioNaCauda(b).has_value();
}

std::uint32_t BytesParaLer(const BuscaResposta& b) {
  std::size_t falta = kTamanhoBufferLeitura;
  const std::size_t r = b.recebidos;
  if (b.inicioAberto)
    falta = r < kInicioPayloadResposta
                ? kInicioPayloadResposta - r
                : std::size_t{PayloadEm(0)} + kCabecalhoResposta - r;
  for (std::size_t k = 0; k < b.quantidadeCandidatos; ++k) {
    const std::size_t inicio = b.candidatos[k];
    falta =
        std::min(falta, inicio + PayloadEm(inicio) + kCabecalhoResposta - r);
  }
  if (const auto t = InicioNaCauda(b))
    falta = std::min(falta, *t + kInicioPayloadResposta - r);
  return static_cast<std::uint32_t>(
      std::clamp<std::size_t>(falta, 1, kTamanhoBufferLeitura));
}
