// A device that goes away, on a real pty: the line hangs up in the middle of
// a sale, or the device is unplugged and plugged back while the port stayed
// open.
#include <chrono>
#include <string>

#include "ambiente.h"
#include "venda_exemplo.h"

namespace {

class DesligamentoTeste : public Ambiente {};

TEST_F(DesligamentoTeste, LinhaQueCaiNoMeioDaVendaEncerraSemEsperarOLimite) {
  satsim::ConfiguracaoSimulador c;
  c.falha.modo = satsim::ModoFalha::desliga;
  auto& sat = Inicia("COM3", c);
  lib_.AbreSerialSAT(3, 0, 0, 0, 0);
  const auto inicio = std::chrono::steady_clock::now();
  const std::string resposta =
      lib_.EnviarDadosVenda(1, "12345678", VendaExemplo(2).c_str());
  const auto passado = std::chrono::steady_clock::now() - inicio;
  EXPECT_TRUE(sat.Desligou());
  EXPECT_EQ(lib_.Codigo(), 32768);
  EXPECT_EQ(resposta,
            "000001|9999|Timeout na comunica\xe7\xe3o com o equipamento.");
  // The sale's limit is 8 s; a gone device does not make the host wait it
  // out (a generous bound, whatever the machine's load).
  EXPECT_LT(passado, std::chrono::seconds(5));
}

TEST_F(DesligamentoTeste, ReconectadoComAPortaAbertaOPrimeiroComandoVai) {
  Inicia("COM3");
  lib_.AbreSerialSAT(3, 0, 0, 0, 0);
  ASSERT_EQ(std::string(lib_.ConsultarSAT(1)).substr(0, 13), "000001|08000|");
  // Unplugged (its pty and link go away), plugged back under the same name.
  sims_.clear();
  auto& novo = Inicia("COM3");
  const std::string resposta = lib_.ConsultarSAT(2);
  EXPECT_EQ(lib_.Codigo(), 0);
  EXPECT_EQ(resposta.substr(0, 13), "000002|08000|");
  EXPECT_EQ(novo.NumeroQuadrosRecebidos(), 1u);
}

}  // namespace
