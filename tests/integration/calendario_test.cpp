// The calendar clock set an hour back or forward in the middle of a wait, in
// a real host process: no wait gets longer or shorter.
#include <chrono>
#include <cstdio>
#include <string>

#include "ambiente.h"

namespace {

using Relogio = std::chrono::steady_clock;

struct Caso {
  const char* nome;
  long salto;  // seconds
  bool responde;
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

class CalendarioTeste : public Ambiente,
                        public ::testing::WithParamInterface<Caso> {};

TEST_P(CalendarioTeste, AjusteDoRelogioNaoMudaAEspera) {
  const Caso& c = GetParam();
  satsim::ConfiguracaoSimulador s;
  s.falha.modo =
      c.responde ? satsim::ModoFalha::atraso : satsim::ModoFalha::silencio;
  s.falha.atrasoMs = 1500;
  Inicia("COM3", std::move(s));
  // The host's ConsultarSAT writes within a few hundred milliseconds; the
  // clock is set 600 ms after it starts, inside its 2 s wait.
  const std::string comando =
      "timeout 30 env LD_PRELOAD=" + std::string(SATQELMO_RELOGIO_DESLOCADO) +
      // Under AddressSanitizer the preloaded shim comes before its runtime.
      " ASAN_OPTIONS=verify_asan_link_order=0" +
      " SATQELMO_SALTO_S=" + std::to_string(c.salto) +
      " SATQELMO_SALTO_APOS_MS=600 " + SATQELMO_HOST_C + " " + SATQELMO_SO;
  const auto inicio = Relogio::now();
  std::FILE* saida = popen(comando.c_str(), "r");
  ASSERT_NE(saida, nullptr);
  std::string texto;
  char bloco[512];
  while (std::fgets(bloco, sizeof bloco, saida) != nullptr) texto += bloco;
  EXPECT_EQ(pclose(saida), 0) << texto;
  const auto passado = Relogio::now() - inicio;
  if (c.responde) {
    EXPECT_EQ(texto, "000001|08000|SAT em Opera\xe7\xe3o|0000|\n0\n");
  } else {
    EXPECT_EQ(texto,
              "000001|9999|Timeout na comunica\xe7\xe3o com o "
              "equipamento.\n32768\n");
    EXPECT_GE(passado, std::chrono::seconds(2));
  }
  EXPECT_LT(passado, std::chrono::seconds(15));
}

INSTANTIATE_TEST_SUITE_P(
    Saltos, CalendarioTeste,
    ::testing::Values(Caso{"adiante_com_resposta", 3600, true},
                      Caso{"atras_com_resposta", -3600, true},
                      Caso{"adiante_sem_resposta", 3600, false},
                      Caso{"atras_sem_resposta", -3600, false}),
    [](const ::testing::TestParamInfo<Caso>& i) { return i.param.nome; });

}  // namespace
