// Every limit of an exchange is measured from the write on the monotonic
// clock in milliseconds: the whole seconds of it, whatever moment of a
// second the exchange starts at, and whatever the calendar clock does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/transacao.h"
#include "nucleo_teste.h"
#include "satqelmo.h"
#include "state/buffer_retorno.h"
#include "state/status_erro.h"

namespace {

class LimiteTempoTeste : public NucleoTeste {
 protected:
  void SetUp() override {
    NucleoTeste::SetUp();
    AbreSerialSAT(3, 0, 0, 0, 0);
  }
  // Runs one exchange under `limiteMs` whose device answers `respostaMs`
  // after the write (never when negative); returns the time from the write
  // to the end of the exchange. `saltoHoras` moves the calendar clock right
  // after the write.
  std::int64_t Troca(std::int32_t limiteMs, std::int64_t respostaMs,
                     int saltoHoras = 0) {
    std::vector<std::string> pedacos;
    if (respostaMs >= 0) {
      pedacos.assign(static_cast<std::size_t>(respostaMs / 100), "");
      pedacos.push_back(QuadroDados("000001|ok"));
    }
    r().respostas.push_back(pedacos);
    std::int64_t escrita = 0;
    r().aoEscrever = [&](const std::string&) {
      escrita = r().relogioMs;
      r().hora.hora = (r().hora.hora + 24 + saltoHoras) % 24;
    };
    EnviaComando("Cmd", 1, nullptr, BufferRetorno, limiteMs, -1);
    r().aoEscrever = nullptr;
    return r().relogioMs - escrita;
  }
};

TEST_F(LimiteTempoTeste,
       OLimiteInteiroDepoisDaEscritaEmQualquerMomentoDoSegundo) {
  for (std::int64_t inicio : {0, 1, 450, 899, 999, 1500}) {
    SCOPED_TRACE(inicio);
    r().relogioMs = 1'000'000'000'000 + inicio;
    // A device well within its 2 s answers at 1.9 s: accepted.
    Troca(2000, 1900);
    EXPECT_EQ(StatusErro.codigo, 0);
    // A silent one: the wait ends at the first empty read from 2 s on.
    const std::int64_t espera = Troca(2000, -1);
    EXPECT_EQ(StatusErro.codigo, kCodigoTempoEsgotado);
    EXPECT_GE(espera, 2000);
    EXPECT_LT(espera, 2100);
  }
}

TEST_F(LimiteTempoTeste, SoOsSegundosInteirosDoLimiteContam) {
  struct Caso {
    std::int32_t limiteMs;
    std::int64_t minimo, maximo;
  };
  // 2999 ms wait as 2000 ms; under a second, not at all.
  const Caso casos[] = {{2999, 2000, 2100}, {1000, 1000, 1100},
                        {999, 0, 0},        {0, 0, 0},
                        {-1000, 0, 0},      {INT32_MIN, 0, 0}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.limiteMs);
    const std::int64_t espera = Troca(c.limiteMs, -1);
    EXPECT_EQ(StatusErro.codigo, kCodigoTempoEsgotado);
    EXPECT_GE(espera, c.minimo);
    EXPECT_LE(espera, c.maximo);
  }
}

TEST_F(LimiteTempoTeste, ORelogioDoCalendarioNaoMudaNenhumaEspera) {
  LigaLog();
  for (int salto : {0, 1, -1, 12}) {
    SCOPED_TRACE(salto);
    EXPECT_GE(Troca(5000, -1, salto), 5000);
    EXPECT_LT(Troca(5000, -1, salto), 5100);
    Troca(5000, 4900, salto);
    EXPECT_EQ(StatusErro.codigo, 0);
  }
}

}  // namespace
