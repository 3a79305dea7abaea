// satsim's reading of a host's documents: the XML reader over the largest
// sale the device takes (1500 KB) and over one start tag of 60,000
// attributes (about 660 KB), and the whole authorisation (layout check,
// rules, values, signatures) of a 1 MB sale. Each must stay well under a
// second, so that no sale times out inside the simulator.
#include <benchmark/benchmark.h>

#include <string>

#include "sim/documentos/arvore_xml.h"
#include "sim/documentos/cfe_autorizado.h"
#include "venda_exemplo.h"

namespace {

// The sample sale grown to `bytes` within the layout's 500 items, its CFe
// start tag bare.
std::string Venda(size_t bytes) { return VendaDeTamanho(bytes); }

void LeVendaDe1500KB(benchmark::State& estado) {
  const std::string venda = Venda(1500 * 1024 - 4096);
  for (auto _ : estado) benchmark::DoNotOptimize(satsim::LeXml(venda));
  estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations()) *
                           static_cast<int64_t>(venda.size()));
}
BENCHMARK(LeVendaDe1500KB)->Unit(benchmark::kMillisecond);

void SessentaMilAtributos(benchmark::State& estado) {
  std::string xml = "<a";
  for (int i = 0; i < 60000; ++i) xml += " a" + std::to_string(i) + "=\"1\"";
  xml += "/>";
  for (auto _ : estado) benchmark::DoNotOptimize(satsim::LeXml(xml));
}
BENCHMARK(SessentaMilAtributos)->Unit(benchmark::kMillisecond);

void AutorizaVendaDe1MB(benchmark::State& estado) {
  const std::string venda = Venda(1 << 20);
  satsim::DadosEmissao e;
  e.numeroSerie = "900004019";
  e.instante = 1715000000;
  const satsim::Vinculo v{satsim::kCnpjSoftwareHouseDesenvolvimento,
                          satsim::kAssinaturaAcDesenvolvimento};
  for (auto _ : estado)
    benchmark::DoNotOptimize(satsim::AutorizaCFe(
        venda, e, satsim::ContribuinteDesenvolvimento(), v));
}
BENCHMARK(AutorizaVendaDe1MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
