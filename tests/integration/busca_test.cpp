// The automatic search for the SAT's port over a fake sysfs tree.
#include <fstream>
#include <string>

#include "ambiente.h"
#include "sysfs_falso.h"

namespace {

class BuscaTeste : public Ambiente {
 protected:
  // No port named yet: the automatic search runs.
  Biblioteca::Instancia InstanciaDaBiblioteca() const override {
    // In the shared instance a port named by an earlier test would still be set, and the search
    // would not run.
    return Biblioteca::Instancia::propria;
  }
  void SetUp() override {
    Ambiente::SetUp();
    sysfs_.Ativa();
  }
  SysfsFalso sysfs_;
};

// 2499 is the revision these tests expect the search to accept.
DispositivoFalso Sat(const std::string& tty, const std::string& serie,
                     const std::string& revisao = "2499") {
  DispositivoFalso d;
  d.tty = tty;
  d.serial = serie;
  d.bcdDevice = revisao;
  return d;
}

TEST_F(BuscaTeste, AchaOSATComARevisaoCerta) {
  // A port with no USB device behind it, which the search must pass over.
  sysfs_.AdicionaTtyPlataforma("ttyS0");
  sysfs_.AdicionaUSB(Sat("ttyACM0", "900004019"));
  Inicia("ttyACM0");
  testing::internal::CaptureStdout();
  std::string resposta = lib_.ConsultarSAT(1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Port: ttyACM0   Serial number: 900004019\n");
  EXPECT_EQ(lib_.Codigo(), 0);
  EXPECT_EQ(resposta.substr(0, 13), "000001|08000|");
}

// A SAT of another revision ends the search with code 1, although an acceptable one follows on
// ttyACM1.
TEST_F(BuscaTeste, OutraRevisaoListadaAntesParaABusca) {
  sysfs_.AdicionaUSB(Sat("ttyACM0", "111", "2500"));
  sysfs_.AdicionaUSB(Sat("ttyACM1", "222"));
  Inicia("ttyACM0");
  Inicia("ttyACM1");
  std::ofstream("satqelmo.ini") << "GeraArqLog=1\nNomeArqLog=sat.log\n";
  lib_.ConsultarSAT(1);
  EXPECT_EQ(lib_.Codigo(), 1);
  const std::string log = LeArquivo("sat.log");
  EXPECT_NE(log.find("USB\\VID_0525&PID_A4A7&REV_2500"), std::string::npos);
  EXPECT_NE(log.find("VANTIX n\xe3o encontrou um SAT QELMO no barramento "
                     "USB...!\n"),
            std::string::npos);
  // Neither device may receive a frame: the first is refused before anything is written, and the
  // second is not tried.
  for (auto* s : {&sims_[0], &sims_[1]})
    EXPECT_EQ((*s)->NumeroQuadrosRecebidos(), 0u);
}

TEST_F(BuscaTeste, DispositivoDeOutroFabricanteEPulado) {
  DispositivoFalso outro = Sat("ttyACM0", "555");
  // Only vendor and product differ from a SAT's, which is enough for the search to go on to
  // ttyACM1 instead of stopping.
  outro.idVendor = "1a86";
  outro.idProduct = "7523";
  sysfs_.AdicionaUSB(outro);
  sysfs_.AdicionaUSB(Sat("ttyACM1", "900004019"));
  auto& modem = Inicia("ttyACM0");
  auto& sat = Inicia("ttyACM1");
  testing::internal::CaptureStdout();
  lib_.ConsultarSAT(1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(lib_.Codigo(), 0);
  EXPECT_EQ(modem.NumeroQuadrosRecebidos(), 0u);
  EXPECT_EQ(sat.NumeroQuadrosRecebidos(), 1u);
}

// Finding no USB device ends with the same code 1 as a refused revision.
TEST_F(BuscaTeste, SemSATNenhum) {
  sysfs_.AdicionaTtyPlataforma("ttyS0");
  lib_.ConsultarSAT(1);
  EXPECT_EQ(lib_.Codigo(), 1);
}

TEST_F(BuscaTeste, NomeAchadoFicaParaAsProximasAberturas) {
  sysfs_.AdicionaUSB(Sat("ttyACM0", "900004019"));
  auto& sat = Inicia("ttyACM0");
  testing::internal::CaptureStdout();
  lib_.ConsultarSAT(1);
  // Closing the port keeps the name found. The output captured across both queries must hold one
  // port line, while the device receives two frames.
  lib_.CloseSerial();
  lib_.ConsultarSAT(2);
  // One search only: the second open reuses the name.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Port: ttyACM0   Serial number: 900004019\n");
  EXPECT_EQ(sat.NumeroQuadrosRecebidos(), 2u);
}

}  // namespace
