// Each reply paired with its own request through the real library and
// satsim, whatever else is on the line: the late answer of a request that
// timed out, the rest of a frame, noise.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "ambiente.h"
#include "sysfs_falso.h"
#include "venda_exemplo.h"

namespace {

using satsim::ModoFalha;

constexpr char kCodigo[] = "12345678";
const std::string kOperacao = "|08000|SAT em Opera\xe7\xe3o|0000|";

std::optional<std::string> TomaBloco(char* bloco) {
  if (bloco == nullptr) return std::nullopt;
  std::string texto = bloco;
  std::free(bloco);
  return texto;
}

class Pareamento : public Ambiente {};

// One device under two names: COM3 (the host's udev link) and ttyACM0 (the
// tty the port map opens). The sale's authorisation comes during the map's
// probe, which takes only its own reply.
class DoisNomes : public Ambiente {
 protected:
  Biblioteca::Instancia InstanciaDaBiblioteca() const override {
    return Biblioteca::Instancia::propria;
  }
};

TEST_F(DoisNomes, AutorizacaoAtrasadaNaoEARespostaDaSondagem) {
  SysfsFalso sysfs;
  sysfs.Ativa();
  DispositivoFalso d;
  d.tty = "ttyACM0";
  d.serial = "900004019";
  sysfs.AdicionaUSB(d);
  satsim::ConfiguracaoSimulador c;
  c.dispositivo.numeroSerie = "900004019";
  c.falha.modo = ModoFalha::atraso;
  c.falha.atrasoMs = 8700;
  c.falha.primeira = c.falha.ultima = 1;
  Inicia("COM3", std::move(c));
  const std::filesystem::path alvo =
      std::filesystem::read_symlink(dev_ + "/COM3");
  std::filesystem::create_symlink(alvo, dev_ + "/ttyACM0");

  lib_.AbreSerialSAT(3, 0, 0, 0, 0);
  lib_.EnviarDadosVenda(301, kCodigo, VendaExemplo(3).c_str());
  ASSERT_EQ(lib_.Codigo(), 32768);

  testing::internal::CaptureStdout();
  EXPECT_EQ(TomaBloco(lib_.GetPortaSAT("900004019", 302, kCodigo)), "ttyACM0");
  EXPECT_EQ(TomaBloco(lib_.GetMapaPortasSAT(kCodigo)), "900004019:ttyACM0;");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::string(lib_.ConsultarSAT(303)), "000303" + kOperacao);
  EXPECT_EQ(lib_.Codigo(), 0);
}

TEST_F(Pareamento, HospedeReiniciadoRecebeASuaPropriaResposta) {
  satsim::ConfiguracaoSimulador c;
  c.falha.modo = ModoFalha::atraso;
  c.falha.atrasoMs = 2500;
  c.falha.primeira = c.falha.ultima = 1;
  Inicia("COM3", std::move(c));
  lib_.AbreSerialSAT(3, 0, 0, 0, 0);
  lib_.ConsultarSAT(11);
  ASSERT_EQ(lib_.Codigo(), 32768);
  lib_.Descarrega();

  // The next process loads its own copy and draws the same numbers again.
  Biblioteca nova;
  ASSERT_TRUE(nova.Carrega(diretorio_, Biblioteca::Instancia::propria));
  nova.AbreSerialSAT(3, 0, 0, 0, 0);
  EXPECT_EQ(std::string(nova.ConsultarSAT(1)), "000001" + kOperacao);
  EXPECT_EQ(nova.Codigo(), 0);
  nova.Descarrega();
  ASSERT_TRUE(lib_.Carrega(diretorio_));
}

// The first 20 or 5 bytes of a reply came before the limit, the rest during
// the next command, whose own reply comes 0.3 s after that.
TEST_F(Pareamento, RestoDeUmQuadroPartidoNaoEscondeAProximaResposta) {
  for (std::size_t bytes : {20u, 5u}) {
    SCOPED_TRACE(bytes);
    satsim::ConfiguracaoSimulador c;
    c.falha.modo = ModoFalha::partido;
    c.falha.bytes = bytes;
    c.falha.atrasoMs = 2300;
    c.falha.intervaloMs = 300;
    c.falha.primeira = c.falha.ultima = 1;
    sims_.clear();
    Inicia("COM3", std::move(c));
    lib_.CloseSerial();
    lib_.AbreSerialSAT(3, 0, 0, 0, 0);
    lib_.ConsultarSAT(1);
    EXPECT_EQ(lib_.Codigo(), 32768);
    EXPECT_EQ(std::string(lib_.ConsultarSAT(2)), "000002" + kOperacao);
    EXPECT_EQ(lib_.Codigo(), 0);
    EXPECT_EQ(std::string(lib_.ConsultarSAT(3)), "000003" + kOperacao);
  }
}

// Sale 100 is refused and sale 101 authorised, both late; the recovery
// query's wait holds the refusal of 100, the sale of 101 as it was first
// sent, then the device's own answer: the stored reply of 101.
TEST_F(Pareamento, RecusaAtrasadaNaoEARespostaDaUltimaSessaoFiscal) {
  satsim::ConfiguracaoSimulador c;
  c.falha.modo = ModoFalha::atrasados;
  c.falha.atrasoMs = 19000;
  c.falha.intervaloMs = 300;
  c.falha.primeira = 1;
  c.falha.ultima = 2;
  Inicia("COM3", std::move(c));
  lib_.AbreSerialSAT(3, 0, 0, 0, 0);
  lib_.EnviarDadosVenda(100, kCodigo, "<CFe><infCFe>");
  ASSERT_EQ(lib_.Codigo(), 32768);
  lib_.EnviarDadosVenda(101, kCodigo, VendaExemplo(3).c_str());
  ASSERT_EQ(lib_.Codigo(), 32768);
  lib_.ArquivoLog("sat.log");
  const std::string resposta = lib_.ConsultarUltimaSessaoFiscal(300, kCodigo);
  EXPECT_EQ(lib_.Codigo(), 0);
  const auto campos = CamposResposta(resposta);
  ASSERT_GE(campos.size(), 2u) << resposta.substr(0, 100);
  EXPECT_EQ(campos[0], "000101");
  EXPECT_EQ(campos[1], "06000");
  const std::string log = LeArquivo("sat.log");
  EXPECT_NE(log.find("Reply of session 000100 held"), std::string::npos);
  EXPECT_NE(log.find("Reply of session 000101 discarded"), std::string::npos);
}

// A late reply cut short at the first byte, claiming 100 payload bytes of
// which 9 arrive, then the reply, in one write or two.
TEST_F(Pareamento, QuadroCortadoNaoEscondeAResposta) {
  for (int atraso : {0, 300}) {
    SCOPED_TRACE(atraso);
    satsim::ConfiguracaoSimulador c;
    c.falha.modo = ModoFalha::cortado;
    c.falha.comprimentoDeclarado = 100;
    c.falha.atrasoMs = atraso;
    sims_.clear();
    Inicia("COM3", std::move(c));
    lib_.CloseSerial();
    lib_.AbreSerialSAT(3, 0, 0, 0, 0);
    EXPECT_EQ(std::string(lib_.ConsultarSAT(1)), "000001" + kOperacao);
    EXPECT_EQ(lib_.Codigo(), 0);
  }
}

TEST_F(Pareamento, RuidoAntesDaRespostaEPulado) {
  satsim::ConfiguracaoSimulador c;
  c.falha.modo = ModoFalha::lixo;
  c.falha.bytes = 3;
  c.falha.primeira = c.falha.ultima = 2;
  Inicia("COM3", std::move(c));
  lib_.AbreSerialSAT(3, 0, 0, 0, 0);
  lib_.ArquivoLog("sat.log");
  EXPECT_EQ(std::string(lib_.ConsultarSAT(1)), "000001" + kOperacao);
  EXPECT_EQ(std::string(lib_.ConsultarSAT(2)), "000002" + kOperacao);
  EXPECT_EQ(lib_.Codigo(), 0);
  EXPECT_NE(LeArquivo("sat.log").find("3 bytes skipped before the reply"),
            std::string::npos);
}

}  // namespace
