// A device that goes away: mid-exchange, the exchange ends at once; while the
// port stayed open, the next command reopens it and writes once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "link/estado_porta.h"
#include "nucleo_teste.h"
#include "satqelmo.h"
#include "state/buffer_retorno.h"
#include "state/status_erro.h"

namespace {

const std::string kTempoEsgotado =
    "Timeout na comunica\xe7\xe3o com o equipamento.";

class DispositivoPerdidoTeste : public NucleoTeste {
 protected:
  void SetUp() override {
    NucleoTeste::SetUp();
    AbreSerialSAT(3, 0, 0, 0, 0);
    LigaLog();
  }
  int Contagem(const std::string& chamada) {
    return static_cast<int>(
        std::count(r().chamadas.begin(), r().chamadas.end(), chamada));
  }
};

TEST_F(DispositivoPerdidoTeste, DesligadoNoMeioDaTrocaTerminaJaComoTempo) {
  // The sale waits 8 s for a device that answers nothing; one that is gone
  // ends it right after the write.
  r().perdeAoEscrever = true;
  const std::int64_t inicio = r().relogioMs;
  EnviarDadosVenda(1, "c", "<CFe/>");
  EXPECT_LT(r().relogioMs - inicio, 1000);
  EXPECT_EQ(StatusErro.codigo, 32768);
  EXPECT_EQ(std::string(BufferRetorno), "000001|9999|" + kTempoEsgotado);
  EXPECT_EQ(EstadoPorta.PortaAberta, 0);
  EXPECT_TRUE(r().abertas.empty());
  // The next command opens the port again.
  Responde("000002|08000|ok|0000|");
  ConsultarSAT(2);
  EXPECT_EQ(StatusErro.codigo, 0);
}

TEST_F(DispositivoPerdidoTeste, ReconectadoComAPortaAbertaOPrimeiroComandoVai) {
  Responde("000001|08000|ok|0000|");
  ConsultarSAT(1);
  ASSERT_EQ(EstadoPorta.PortaAberta, 1);
  // Unplugged and plugged back: the open handle is dead, the name is good.
  r().perdidas.insert(EstadoPorta.HandlePorta);
  const auto velha = EstadoPorta.HandlePorta;
  Responde("000002|08000|ok|0000|");
  r().escritos.clear();
  r().chamadas.clear();
  ConsultarSAT(2);
  EXPECT_EQ(StatusErro.codigo, 0);
  EXPECT_STREQ(BufferRetorno, "000002|08000|ok|0000|");
  EXPECT_NE(EstadoPorta.HandlePorta, velha);
  EXPECT_EQ(r().abertas.count(velha), 0u);
  // Written once, on the reopened port.
  EXPECT_EQ(r().escritos.size(), 1u);
  EXPECT_EQ(Contagem("escreve"), 2);
  EXPECT_EQ(Contagem("abre:\\\\.\\COM3"), 1);
  const auto log = Log();
  EXPECT_EQ(std::count(log.begin(), log.end(), "WriteFile Failed!\r\n"), 0);
}

TEST_F(DispositivoPerdidoTeste, SemODispositivoDeVoltaFalhaComoHoje) {
  Responde("000001|08000|ok|0000|");
  ConsultarSAT(1);
  r().perdidas.insert(EstadoPorta.HandlePorta);
  r().portasExistentes.clear();
  ConsultarSAT(2);
  EXPECT_EQ(StatusErro.codigo, 32769);
  EXPECT_EQ(std::string(BufferRetorno),
            "000002|9999|Erro ao tentar abrir a porta de comunicacao!!");
  EXPECT_EQ(EstadoPorta.PortaAberta, 0);
  EXPECT_TRUE(r().abertas.empty());
  const auto log = Log();
  EXPECT_EQ(std::count(log.begin(), log.end(), "WriteFile Failed!\r\n"), 1);
}

TEST_F(DispositivoPerdidoTeste,
       EscritaQueFalhaComODispositivoPresenteNaoReabre) {
  Responde("000001|08000|ok|0000|");
  ConsultarSAT(1);
  r().falhas.insert("escreve");
  r().chamadas.clear();
  ConsultarSAT(2);
  EXPECT_EQ(StatusErro.codigo, 32769);
  EXPECT_EQ(Contagem("escreve"), 1);
  EXPECT_EQ(Contagem("abre:\\\\.\\COM3"), 0);
}

}  // namespace
