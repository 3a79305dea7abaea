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
// the first i bytes. Any frame's checksum is then one subtraction.
std::array<std::uint8_t, kTamanhoBufferRecepcao + 1> somas;

// The headers followed until they are whole, as a heap on where each frame
// ends. Two of them are at least three bytes apart: the length bytes of a
// frame that fits end in a zero and a byte under 0x20, which neither of the
// first two payload bytes of a header still followed is (its first field is
// a session number). So a third of BufferRecepcao holds every one.
// Each keeps where its frame ends beside where it starts, so that the heap
// orders them without reading BufferRecepcao.
struct Seguido {
  std::uint32_t fim;
  std::uint32_t inicio;
};
std::array<Seguido, kTamanhoBufferRecepcao / 3 + 2> seguidos;

// Bytes of a payload that decide whether it may be a request's reply: the
// longest session field and its '|'.
constexpr std::size_t kPrefixoSessao = 12;

// The control codes a device answers with besides data: ACK, DC1, NAK, SYN.
bool CodigoDeControle(std::uint8_t c) {
  return c == 6 || c == 17 || c == 21 || c == 22;
}

const std::uint8_t* Recepcao() { return BuffersTransporte.BufferRecepcao; }

std::uint32_t PayloadEm(std::size_t inicio) {
  return LeU32(Recepcao() + inicio + 9);
}

// The length of a frame at `inicio` declaring `d` payload bytes, or none when
// it declares none (noise, never a frame) or cannot fit BufferRecepcao.
std::optional<std::size_t> TamanhoQueCabe(std::size_t inicio, std::uint32_t d) {
  if (d == 0 || d > kMaximoPayloadResposta) return std::nullopt;
  const std::size_t tamanho = std::size_t{d} + kCabecalhoResposta;
  if (inicio + tamanho > kTamanhoBufferRecepcao) return std::nullopt;
  return tamanho;
}

std::size_t FimDoQuadro(std::size_t inicio) {
  return inicio + PayloadEm(inicio) + kCabecalhoResposta;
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

// Logs and traces a frame of another session, discarded or held, while the
// budget for one-by-one lines lasts; counts it in any case.
void Registra(BuscaResposta& b, std::size_t inicio, std::uint32_t d,
              const char* destino) {
  ++b.descartados;
  b.bytesDescartados += std::size_t{d} + kCabecalhoResposta;
  if (b.descartados > kDescartesListados) {
    ++b.naoListados;
    return;
  }
  const auto sessao = SessaoDaResposta(Payload(inicio, d));
  char linha[96];
  std::snprintf(linha, sizeof linha,
                "Reply of session %06d %s: the request is %06d\r\n",
                sessao.value_or(0), destino, b.regra.sessao);
  GravaLog(linha);
  std::snprintf(linha, sizeof linha, "skip <- %06d (req %06d)\n",
                sessao.value_or(0), b.regra.sessao);
  PlataformaRastro(linha);
}

enum class Julgamento { aceito, saltado, nenhum };

// A whole data frame at `inicio`, judged by `pareamento`: the reply, or a
// frame of another session that is skipped whole (a sale or cancellation a
// recovery query holds as well), or nothing at all.
Julgamento Julga(BuscaResposta& b, std::size_t inicio, Pareamento pareamento,
                 bool checksumConfere) {
  const std::uint32_t d = PayloadEm(inicio);
  switch (pareamento) {
    case Pareamento::proprio:
    case Pareamento::semSessao:
      b.aceito = inicio;
      return Julgamento::aceito;
    case Pareamento::retido:
      b.retido = inicio;
      if (!checksumConfere) return Julgamento::nenhum;
      Registra(b, inicio, d, "held");
      break;
    case Pareamento::outro:
      if (!checksumConfere) return Julgamento::nenhum;
      Registra(b, inicio, d, "discarded");
      break;
  }
  b.varrido = std::max(b.varrido, inicio + d + kCabecalhoResposta);
  return Julgamento::saltado;
}

// A whole data frame behind skipped bytes: a frame only when its checksum
// matches, and then the reply only when it is paired.
Julgamento JulgaInteiro(BuscaResposta& b, std::size_t inicio) {
  const std::uint32_t d = PayloadEm(inicio);
  if (!ChecksumConfere(inicio, d)) return Julgamento::nenhum;
  const Pareamento p = Pareia(b.regra, Payload(inicio, d));
  if (p == Pareamento::semSessao) return Julgamento::nenhum;
  return Julga(b, inicio, p, true);
}

// The frame at the first byte, once its claimed length has arrived: a
// control frame, or a data frame of this request or one that cannot be
// paired, is the reply, whatever its checksum; one of another session is
// skipped whole when its checksum matches. A frame that declares no payload,
// and an unknown control code, are noise.
bool DecideInicio(BuscaResposta& b) {
  if (b.recebidos < kInicioPayloadResposta) return false;
  const std::uint8_t controle = Recepcao()[0];
  const std::uint32_t d = PayloadEm(0);
  const auto tamanho = TamanhoQueCabe(0, d);
  if (!tamanho || (controle != kControleDados && !CodigoDeControle(controle))) {
    b.inicioAberto = false;
    return false;
  }
  if (*tamanho > b.recebidos) return false;
  b.inicioAberto = false;
  if (controle != kControleDados) {
    b.aceito = 0;
    return true;
  }
  return Julga(b, 0, Pareia(b.regra, Payload(0, d)), ChecksumConfere(0, d)) ==
         Julgamento::aceito;
}

// What arrived of the session prefix of the payload of the frame at
// `inicio`, whose header came.
std::string_view PrefixoChegado(const BuscaResposta& b, std::size_t inicio) {
  const std::size_t chegou = b.recebidos - inicio - kInicioPayloadResposta;
  return Payload(inicio, std::min({chegou, std::size_t{PayloadEm(inicio)},
                                   kPrefixoSessao}));
}

bool PrefixoChegou(const BuscaResposta& b, std::size_t inicio) {
  return inicio + kInicioPayloadResposta +
             std::min<std::size_t>(PayloadEm(inicio), kPrefixoSessao) <=
         b.recebidos;
}

// True while the session prefix of the frame at `inicio` may still be that
// of a frame this request accepts (or holds).
bool AindaPodeSerAceito(const BuscaResposta& b, std::size_t inicio) {
  const std::uint32_t d = PayloadEm(inicio);
  const std::string_view prefixo = PrefixoChegado(b, inicio);
  return PodeSerSessao(prefixo, d) && !NomeiaOutraSessao(b.regra, prefixo, d);
}

// True while the frame at the first byte, not yet whole, may still be
// accepted.
bool InicioPodeSerAceito(const BuscaResposta& b) {
  if (b.recebidos < kInicioPayloadResposta) return true;
  const std::uint8_t controle = Recepcao()[0];
  if (controle != kControleDados) return CodigoDeControle(controle);
  return !NomeiaOutraSessao(b.regra, PrefixoChegado(b, 0), PayloadEm(0));
}

bool TerminaDepois(const Seguido& a, const Seguido& b) { return a.fim > b.fim; }

void Segue(BuscaResposta& b, std::size_t inicio) {
  if (b.seguidos >= seguidos.size()) return;  // never: see `seguidos`
  seguidos[b.seguidos++] = {static_cast<std::uint32_t>(FimDoQuadro(inicio)),
                            static_cast<std::uint32_t>(inicio)};
  std::push_heap(seguidos.begin(), seguidos.begin() + b.seguidos,
                 TerminaDepois);
}

// A header whose whole frame has not arrived: followed when its prefix may
// still be a reply's, dropped when it shows it never will be, and kept aside
// until its prefix has arrived.
void Acompanha(BuscaResposta& b, std::size_t inicio) {
  if (!PrefixoChegou(b, inicio)) {
    if (b.quantidadePrefixos < b.prefixos.size())
      b.prefixos[b.quantidadePrefixos++] = static_cast<std::uint32_t>(inicio);
    return;
  }
  if (AindaPodeSerAceito(b, inicio)) Segue(b, inicio);
}

// One offset whose header has arrived: judged when its frame is whole,
// followed otherwise.
Julgamento Examina(BuscaResposta& b, std::size_t inicio) {
  if (FimDoQuadro(inicio) <= b.recebidos) return JulgaInteiro(b, inicio);
  Acompanha(b, inicio);
  return Julgamento::nenhum;
}

// The headers kept aside until their prefix came.
bool RevePrefixos(BuscaResposta& b) {
  const std::size_t n = b.quantidadePrefixos;
  std::array<std::uint32_t, kMaximoPrefixosPendentes> pendentes = b.prefixos;
  b.quantidadePrefixos = 0;
  for (std::size_t k = 0; k < n; ++k)
    if (Examina(b, pendentes[k]) == Julgamento::aceito) return true;
  return false;
}

// The followed headers whose frames have become whole, in the order they
// completed.
bool ReveSeguidos(BuscaResposta& b) {
  while (b.seguidos > 0 && seguidos[0].fim <= b.recebidos) {
    const std::size_t inicio = seguidos[0].inicio;
    std::pop_heap(seguidos.begin(), seguidos.begin() + b.seguidos,
                  TerminaDepois);
    --b.seguidos;
    if (JulgaInteiro(b, inicio) == Julgamento::aceito) return true;
  }
  return false;
}

// Looks at every offset whose header has arrived and was not looked at yet.
bool Varre(BuscaResposta& b) {
  const std::uint8_t* f = Recepcao();
  for (std::size_t t = b.varrido; t + kInicioPayloadResposta <= b.recebidos;
       t = b.varrido) {
    b.varrido = t + 1;
    if (f[t] != kControleDados || !TamanhoQueCabe(t, PayloadEm(t))) continue;
    if (Examina(b, t) == Julgamento::aceito) return true;
  }
  return false;
}

// The first offset not looked at yet that may start a frame whose header
// has not come whole yet (at most 12 bytes to look at).
std::optional<std::size_t> InicioNaCauda(const BuscaResposta& b) {
  for (std::size_t t = b.varrido; t < b.recebidos; ++t)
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
  if (RevePrefixos(b) || ReveSeguidos(b)) return true;
  return Varre(b);
}

bool EncerraBusca(BuscaResposta& b) {
  if (!b.aceito && b.retido) b.aceito = b.retido;
  return b.aceito.has_value();
}

bool PodeAceitarAinda(const BuscaResposta& b) {
  if (b.aceito) return true;
  if (b.recebidos >= kTamanhoBufferRecepcao) return false;
  return (b.inicioAberto && InicioPodeSerAceito(b)) || b.seguidos > 0 ||
         b.quantidadePrefixos > 0 || InicioNaCauda(b).has_value();
}

std::uint32_t BytesParaLer(const BuscaResposta& b, std::uint32_t naFila) {
  // With nothing in view, the nearest frame is one that starts at the next
  // byte: its header is what it takes to judge it.
  std::size_t falta = kInicioPayloadResposta;
  const std::size_t r = b.recebidos;
  if (b.inicioAberto)
    falta = r < kInicioPayloadResposta ? kInicioPayloadResposta - r
                                       : FimDoQuadro(0) - r;
  if (b.seguidos > 0) falta = std::min<std::size_t>(falta, seguidos[0].fim - r);
  for (std::size_t k = 0; k < b.quantidadePrefixos; ++k)
    falta = std::min(falta, b.prefixos[k] + kInicioPayloadResposta +
                                std::min<std::size_t>(PayloadEm(b.prefixos[k]),
                                                      kPrefixoSessao) -
                                r);
  if (const auto t = InicioNaCauda(b))
    falta = std::min(falta, *t + kInicioPayloadResposta - r);
  return static_cast<std::uint32_t>(std::clamp<std::size_t>(
      std::max<std::size_t>(falta, naFila), 1, kTamanhoBufferLeitura));
}
