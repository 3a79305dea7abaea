// Microbenchmarks of the core's hot paths: frames, Base64, the reply scans,
// the sale's compression and session numbers.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/compressao.h"
#include "api/varredura.h"
#include "encoding/base64.h"
#include "link/buffers_transporte.h"
#include "link/busca_resposta.h"
#include "link/quadro.h"
#include "satqelmo.h"
#include "venda_exemplo.h"

namespace {

// The static initialiser allocates the transport buffers once, on the first call, however often
// the benchmarks repeat. A benchmark must call this before it writes to BuffersTransporte.
void Prepara() {
  static const bool pronto = (AlocaBuffersTransporte(), true);
  static_cast<void>(pronto);
}

// The size of one item is the difference between a sale with one item and a sale with none.
// `bytes` must be at least the empty sale's size, since the unsigned subtraction would wrap.
std::string VendaDe(std::size_t bytes) {
  const std::size_t base = VendaExemplo(0, "").size();
  const std::size_t item = VendaExemplo(1, "").size() - base;
  // The division rounds down and the extra item brings the sale past `bytes`: with a base of 1000
  // and items of 300, 100000 gives 330 + 1 items.
  return VendaExemplo(static_cast<int>((bytes - base) / item) + 1, "");
}

// A response data frame carrying `payload`.
std::string QuadroResposta(const std::string& payload) {
  std::string q = {'\x01', '\x00', '\x00', '\x00', '\x00',
                   '\x00', '\x00', '\x00', '\x00'};
  // The length follows the nine header bytes, low byte first: 1 << 20 becomes 00 00 10 00. The
  // payload therefore starts at offset 13.
  for (int i = 0; i < 4; ++i) q += static_cast<char>(payload.size() >> 8 * i);
  q += payload;
  std::uint8_t soma = 0;
  // The sum skips the leading 0x01 and wraps modulo 256, so the signedness of char does not change
  // it.
  for (std::size_t i = 1; i < q.size(); ++i) soma += q[i];
  return q + static_cast<char>(soma);
}

void BM_MontaQuadro(benchmark::State& estado) {
  Prepara();
  const auto l = static_cast<std::uint32_t>(estado.range(0));
  std::memset(BuffersTransporte.CopiaRequisicao, 'p', l);
  RegistroQuadro r{};
  r.tamanhoRequisicao = l;
  r.payloadRequisicao = BuffersTransporte.CopiaRequisicao;
  for (auto _ : estado) benchmark::DoNotOptimize(MontaQuadro(r));
  estado.SetBytesProcessed(estado.iterations() * l);
}
// 19 bytes is the length of a request such as "000001|ConsultarSAT".
BENCHMARK(BM_MontaQuadro)->Arg(19)->Arg(1 << 20);

void BM_InterpretaQuadro(benchmark::State& estado) {
  Prepara();
  const std::string q = QuadroResposta(std::string(estado.range(0), 'r'));
  // The frame is copied in before timing starts, so the loop measures the interpretation alone.
  std::memcpy(BuffersTransporte.BufferRecepcao, q.data(), q.size());
  std::vector<std::uint8_t> payload(kTamanhoBufferRecepcao);
  for (auto _ : estado) {
    // A fresh record for each pass keeps one pass's results out of the next.
    RegistroQuadro r{};
    r.payloadResposta = payload.data();
    benchmark::DoNotOptimize(InterpretaQuadro(r, q.size()));
  }
  estado.SetBytesProcessed(estado.iterations() * estado.range(0));
}
BENCHMARK(BM_InterpretaQuadro)->Arg(40)->Arg(1 << 20);

// The reply found behind 1 MiB of line noise (random bytes, a few of them
// 0x01 as the tail of a compressed sale holds) that arrived in one read.
void BM_BuscaRespostaAtrasDeRuido(benchmark::State& estado) {
  Prepara();
  const auto n = static_cast<std::size_t>(estado.range(0));
  // A fixed nonzero seed gives the same noise on every run; this xorshift would stay at zero if
  // started there. About one byte in 256 is 0x01, some 4096 false starts in 1 MiB.
  std::uint32_t x = 2463534242u;
  std::string linha(n, '\0');
  for (char& c : linha) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  // The reply's frame starts at offset n, right after the noise, and its session 000001 matches
  // the 1 given to RegraDoComando.
  linha += QuadroResposta("000001|08000|SAT em Operacao|0000|");
  std::memcpy(BuffersTransporte.BufferRecepcao, linha.data(), linha.size());
  const RegraPareamento regra = RegraDoComando("ConsultarSAT", 1, nullptr);
  for (auto _ : estado) {
    // The search keeps its progress in `busca`, so each pass starts a new one to cover the noise
    // again.
    BuscaResposta busca = IniciaBusca(regra);
    AvancaBusca(busca, linha.size());
    // Accepting any offset but n means that noise was taken for the reply or that nothing was
    // found.
    if (busca.aceito != n) estado.SkipWithError("reply not found");
  }
  estado.SetBytesProcessed(estado.iterations() * linha.size());
}
BENCHMARK(BM_BuscaRespostaAtrasDeRuido)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);

// A 2 MiB text (less its terminator) that decodes to 1.5 MiB.
void BM_DecodificaBase64(benchmark::State& estado) {
  std::string texto;
  const char* a =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Since 7 and 64 share no factor, the steps visit all 64 characters before repeating: A, H, O, V
  // and so on, with no padding.
  for (std::size_t i = 0; i + 4 < kTamanhoBufferDecodificado; ++i)
    texto += a[(i * 7) % 64];
  for (auto _ : estado)
    benchmark::DoNotOptimize(DecodificaBase64(texto.c_str()));
  estado.SetBytesProcessed(estado.iterations() * texto.size());
}
BENCHMARK(BM_DecodificaBase64)->Unit(benchmark::kMicrosecond);

void BM_VarreCampos(benchmark::State& estado) {
  const std::string resposta =
      "000001|10000|Resposta com Sucesso.|0000||900004019|DHCP|"
      "192.168.0.2|00:11:22:33:44:55|255.255.255.0|192.168.0.1|8.8.8.8|"
      "8.8.4.4|CONECTADO|ALTO|4 GB|1 GB|20161222101500|01.00.00|0.07|1|"
      "35161216716114000172599000040190000010000005|"
      "35161216716114000172599000040190000010000005|0|20161222101500|"
      "20161222101500|20161222101500|20161222101500|0";
  for (auto _ : estado) {
    // Declared inside the loop so that each scan starts from the same values; the message is then
    // composed from what the scan left there, and its cost is part of the figure.
    CampoVarrido campos[] = {{28}, {2097152}};
    benchmark::DoNotOptimize(VarreCampos(resposta.c_str(), campos));
    ComponhaMensagemStatus(campos[0].valor, campos[1].valor);
  }
}
BENCHMARK(BM_VarreCampos);

void BM_ComprimeDados(benchmark::State& estado) {
  const std::string venda = VendaDe(estado.range(0));
  std::vector<std::uint8_t> destino(kTamanhoBufferCompressao);
  for (auto _ : estado)
    benchmark::DoNotOptimize(ComprimeDados({venda}, destino.data()));
  // The rate counts the sale's bytes before compression, not the size of the stream.
  estado.SetBytesProcessed(estado.iterations() * venda.size());
}
BENCHMARK(BM_ComprimeDados)
    ->Arg(100 * 1000)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMicrosecond);

void BM_DescomprimeDados(benchmark::State& estado) {
  const std::string venda = VendaDe(estado.range(0));
  std::vector<std::uint8_t> fluxo(kTamanhoBufferCompressao);
  // Compressed once, outside the timing; n limits the input to the real stream, as the rest of
  // `fluxo` is unused space.
  const std::int32_t n = ComprimeDados({venda}, fluxo.data());
  std::vector<std::uint8_t> destino(kTamanhoBufferCompressao);
  for (auto _ : estado)
    benchmark::DoNotOptimize(DescomprimeDados(
        fluxo.data(), static_cast<std::size_t>(n), destino.data()));
  // Counted in sale bytes, as in BM_ComprimeDados, so that the two rates can be compared.
  estado.SetBytesProcessed(estado.iterations() * venda.size());
}
BENCHMARK(BM_DescomprimeDados)
    ->Arg(100 * 1000)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMicrosecond);

void BM_GeraNumeroSessao(benchmark::State& estado) {
  for (auto _ : estado) benchmark::DoNotOptimize(GeraNumeroSessao());
}
BENCHMARK(BM_GeraNumeroSessao);

}  // namespace

BENCHMARK_MAIN();
