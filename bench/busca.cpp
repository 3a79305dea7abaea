// The reply search's cost against the shapes a hostile line can take, over
// 1 MiB and over 2 MiB, taken in 4 KiB reads as a port delivers them. Each
// shape must cost at most 2.3 times over 2 MiB what it costs over 1 MiB (the
// search is linear), and at most 10 times what random noise costs.
// Prints one line per target with PASS or FAIL; non-zero when one fails.
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "link/buffers_transporte.h"
#include "link/busca_resposta.h"
#include "link/quadro.h"

namespace {

constexpr std::size_t kLeitura = 4096;
const std::string kPayload = "000001|08000|SAT em Operacao|0000|";

std::string U32(std::uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> 8 * i);
  return s;
}

std::string Quadro(const std::string& payload) {
  std::string q = "\x01" + std::string(8, '\0') +
                  U32(static_cast<std::uint32_t>(payload.size())) + payload;
  std::uint8_t soma = 0;
  for (std::size_t i = 1; i < q.size(); ++i) soma += q[i];
  return q + static_cast<char>(soma);
}

// `n` bytes of a shape.
std::string Ruido(std::size_t n) {
  std::uint32_t x = 2463534242u;
  std::string s(n, '\0');
  for (char& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return s;
}

// Behind a byte of noise, so that no frame of it is judged by the rules of
// the first byte.
std::string Repete(const std::string& unidade, std::size_t n) {
  std::string s = "z";
  s.reserve(n + unidade.size());
  while (s.size() < n) s += unidade;
  s.resize(n);
  return s;
}

// Back-to-back 13-byte headers claiming 1,000,000 bytes, with no '|'.
std::string Cabecalhos(std::size_t n) {
  return Repete("\x01" + std::string(8, '0') + U32(1000000), n);
}

// Headers of the request's own session that claim half the shape's length:
// every one is followed, the first half of them until they complete (none
// with a matching checksum).
std::string Parciais(std::size_t n) {
  const auto d = static_cast<std::uint32_t>(n / 2 / 20 * 20);
  return Repete("\x01" + std::string(8, '0') + U32(d) + "000001|", n);
}

// Whole frames nested in one another, each checksum matching: a frame at
// every 13th byte, whose payload is the next one, down to a payload of one
// byte; behind a byte of noise.
std::string Aninhados(std::size_t n) {
  const std::size_t niveis = (n - 2) / 14;
  std::string s(n, 'z');
  std::uint8_t somaDentro = 'z';  // of the payload of the level being built
  for (std::size_t i = niveis; i-- > 0;) {
    const std::size_t inicio = 1 + 13 * i;
    const auto d = static_cast<std::uint32_t>(14 * (niveis - 1 - i) + 1);
    const std::string cabecalho = "\x01" + std::string(8, '\0') + U32(d);
    std::memcpy(&s[inicio], cabecalho.data(), 13);
    std::uint8_t somaCabecalho = 0;
    for (std::size_t k = 1; k < 13; ++k) somaCabecalho += cabecalho[k];
    const auto checksum = static_cast<std::uint8_t>(somaCabecalho + somaDentro);
    s[inicio + 13 + d] = static_cast<char>(checksum);
    // The whole frame is the payload of the level around it.
    somaDentro =
        static_cast<std::uint8_t>(1 + somaCabecalho + somaDentro + checksum);
  }
  return s;
}

std::string Soh(std::size_t n) { return Repete("\x01", n); }

double CpuSegundos() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The search over `linha` and the reply behind it, as the receive loop runs
// it; the best of a few runs, in seconds. Negative when the reply is missed.
double Mede(const std::string& forma) {
  const std::string linha = forma + Quadro(kPayload);
  std::memcpy(BuffersTransporte.BufferRecepcao, linha.data(), linha.size());
  const RegraPareamento regra = RegraDoComando("ConsultarSAT", 1, nullptr);
  double melhor = 1e9;
  for (int vez = 0; vez < 9; ++vez) {
    const double inicio = CpuSegundos();
    BuscaResposta busca = IniciaBusca(regra);
    std::size_t r = 0;
    for (;;) {
      r = std::min(linha.size(), r + kLeitura);
      if (AvancaBusca(busca, r) || r == linha.size()) break;
      static_cast<void>(PodeAceitarAinda(busca));
      static_cast<void>(BytesParaLer(busca, 0));
    }
    melhor = std::min(melhor, CpuSegundos() - inicio);
    if (busca.aceito != forma.size()) return -1;
  }
  return melhor;
}

}  // namespace

int main() {
  AlocaBuffersTransporte();
  struct Forma {
    const char* nome;
    std::string (*gera)(std::size_t);
  };
  const Forma formas[] = {
      {"random noise", Ruido},
      {"back-to-back headers", Cabecalhos},
      {"partial own headers", Parciais},
      {"nested matching frames", Aninhados},
      {"0x01 flood", Soh},
  };
  constexpr std::size_t kMiB = 1 << 20;
  const std::size_t kDois = kTamanhoBufferRecepcao - Quadro(kPayload).size();
  bool falhou = false;
  double ruido1 = 0, ruido2 = 0;
  std::printf("%-26s %10s %10s %7s %7s  %s\n", "shape", "1 MiB ms", "2 MiB ms",
              "2/1", "/noise", "result");
  for (const Forma& f : formas) {
    const double um = Mede(f.gera(kMiB));
    const double dois = Mede(f.gera(kDois));
    if (f.gera == Ruido) {
      ruido1 = um;
      ruido2 = dois;
    }
    const double razao = dois / um;
    const double sobreRuido = std::max(um / ruido1, dois / ruido2);
    const bool ok = um > 0 && dois > 0 && razao <= 2.3 && sobreRuido <= 10;
    falhou = falhou || !ok;
    std::printf("%-26s %10.2f %10.2f %7.2f %7.2f  %s\n", f.nome, um * 1e3,
                dois * 1e3, razao, sobreRuido,
                um < 0 || dois < 0 ? "FAIL (reply missed)"
                : ok               ? "PASS"
                                   : "FAIL");
  }
  return falhou ? 1 : 0;
}
