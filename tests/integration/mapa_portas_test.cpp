// Port mapping with several simulated SATs, each on its own pty, found
// through a fake sysfs tree.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ambiente.h"
#include "sysfs_falso.h"

namespace {

using namespace std::chrono_literals;

constexpr char kCodigo[] = "12345678";

// A block returned by the library, as text, released as the header says.
std::optional<std::string> TomaBloco(char* bloco) {
  if (bloco == nullptr) return std::nullopt;
  std::string texto = bloco;
  std::free(bloco);
  return texto;
}

// The texts of the log entries, each without its timestamp prefix.
std::vector<std::string> EntradasLog(const std::string& log) {
  const std::regex prefixo(R"(\n\d\d/\d\d/\d{4} \d\d:\d\d:\d\d:[0-9 ]{3} )");
  std::vector<std::string> textos;
  std::sregex_token_iterator it(log.begin(), log.end(), prefixo, -1), fim;
  for (++it; it != fim; ++it) textos.push_back(*it);
  return textos;
}

// Another process holding a port the way the library does (an exclusive
// lock), until destruction.
class PortaPresa {
 public:
  explicit PortaPresa(const std::string& caminho) {
    int canal[2];
    if (pipe(canal) != 0) return;
    filho_ = fork();
    if (filho_ == 0) {
      // Only system calls in the child: another thread may hold malloc's
      // lock.
      int fd = open(caminho.c_str(), O_RDWR | O_NOCTTY);
      char pronto = (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) ? 'y' : 'n';
      [[maybe_unused]] auto w = write(canal[1], &pronto, 1);
      pause();
      _exit(0);
    }
    char pronto = 0;
    presa_ = filho_ > 0 && read(canal[0], &pronto, 1) == 1 && pronto == 'y';
    close(canal[0]);
    close(canal[1]);
  }
  ~PortaPresa() {
    if (filho_ <= 0) return;
    kill(filho_, SIGKILL);
    waitpid(filho_, nullptr, 0);
  }
  PortaPresa(const PortaPresa&) = delete;
  PortaPresa& operator=(const PortaPresa&) = delete;
  bool Presa() const { return presa_; }

 private:
  pid_t filho_ = -1;
  bool presa_ = false;
};

class MapaPortas : public Ambiente {
 protected:
  // No port named yet: the automatic search runs.
  Biblioteca::Instancia InstanciaDaBiblioteca() const override {
    return Biblioteca::Instancia::propria;
  }
  void SetUp() override {
    Ambiente::SetUp();
    sysfs_.Ativa();
    lib_.ArquivoLog("mapa.log");
  }

  // A SAT in the device tree whose tty is `tty`, with a device behind it.
  satsim::Simulador& Anexa(const std::string& tty, const std::string& serie,
                           satsim::ConfiguracaoSimulador c = {}) {
    DispositivoFalso d;
    d.tty = tty;
    d.serial = serie;
    sysfs_.AdicionaUSB(d);
    c.dispositivo.numeroSerie = serie;
    satsim::Simulador& sat = Inicia(tty, c);
    sats_[serie] = &sat;
    return sat;
  }

  // Three SATs, listed as ttyACM2, ttyACM9, ttyACM10 (numbers in natural
  // order); the middle one was activated with another code, so it answers
  // the status query with an error code.
  void AnexaTres(satsim::ConfiguracaoSimulador primeira = {}) {
    satsim::ConfiguracaoSimulador outroCodigo;
    outroCodigo.dispositivo.codigoAtivacao = "87654321";
    Anexa("ttyACM10", "900001003");
    Anexa("ttyACM2", "900001001", primeira);
    Anexa("ttyACM9", "900001002", outroCodigo);
  }
  // The device of the SAT with that serial number.
  satsim::Simulador& Sat(const std::string& serie) { return *sats_.at(serie); }

  std::vector<std::string> Log() {
    return EntradasLog(LeArquivo(diretorio_ + "/mapa.log"));
  }

  SysfsFalso sysfs_;
  std::map<std::string, satsim::Simulador*> sats_;
};

TEST_F(MapaPortas, MapaListaOsDoisQueResponderamEmOrdem) {
  AnexaTres();
  testing::internal::CaptureStdout();
  EXPECT_EQ(TomaBloco(lib_.GetMapaPortasSAT(kCodigo)),
            "900001001:ttyACM2;900001003:ttyACM10;");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Port: ttyACM2   Serial number: 900001001\n"
            "Port: ttyACM9   Serial number: 900001002\n"
            "Port: ttyACM10   Serial number: 900001003\n");
  for (const char* serie : {"900001001", "900001002", "900001003"})
    EXPECT_EQ(Sat(serie).NumeroQuadrosRecebidos(), 1u) << serie;
  const std::vector<std::string> log = Log();
  EXPECT_EQ(log.front(),
            "Entered GetMapaPortasSAT @ " + std::to_string(getpid()) + "\r\n");
  EXPECT_EQ(log.back(),
            "Exiting GetPortaSAT @ " + std::to_string(getpid()) + "\r\n");
  EXPECT_EQ(LeArquivo(diretorio_ + "/mapa.log").find(kCodigo),
            std::string::npos);
}

TEST_F(MapaPortas, PortaDoTerceiroFicaNomeadaParaOsComandos) {
  AnexaTres();
  testing::internal::CaptureStdout();
  EXPECT_EQ(TomaBloco(lib_.GetPortaSAT("900001003", 5, kCodigo)), "ttyACM10");
  testing::internal::GetCapturedStdout();
  for (const char* serie : {"900001001", "900001002", "900001003"})
    EXPECT_EQ(Sat(serie).NumeroQuadrosRecebidos(), 1u) << serie;

  // The port is closed, but named: the next command goes to that SAT.
  const std::string resposta = lib_.ConsultarSAT(6);
  EXPECT_EQ(resposta.substr(0, 13), "000006|08000|");
  EXPECT_EQ(Sat("900001003").NumeroQuadrosRecebidos(), 2u);
  EXPECT_EQ(Sat("900001001").NumeroQuadrosRecebidos(), 1u);
  EXPECT_EQ(Sat("900001002").NumeroQuadrosRecebidos(), 1u);

  // The SAT with another activation code is never matched.
  testing::internal::CaptureStdout();
  EXPECT_EQ(lib_.GetPortaSAT("900001002", 7, kCodigo), nullptr);
  testing::internal::GetCapturedStdout();
}

TEST_F(MapaPortas, SerieProcuradaTiradaDaRespostaAnterior) {
  Anexa("ttyACM0", "900000001");
  Anexa("ttyACM1", "900000002");
  testing::internal::CaptureStdout();
  ASSERT_EQ(TomaBloco(lib_.GetPortaSAT("900000002", 1, kCodigo)), "ttyACM1");
  // The host asks the device it found for its state, cuts the serial number
  // out of the reply in place and looks for it again with that pointer into
  // the reply buffer, which the first probe overwrites.
  char* serie =
      std::strstr(lib_.ConsultarStatusOperacional(2, kCodigo), "|900000002|");
  ASSERT_NE(serie, nullptr);
  ++serie;
  serie[9] = '\0';
  const std::optional<std::string> porta =
      TomaBloco(lib_.GetPortaSAT(serie, 3, kCodigo));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(porta, "ttyACM1");

  // The next command goes to the wanted device.
  EXPECT_EQ(std::string(lib_.ConsultarSAT(4)).substr(0, 13), "000004|08000|");
  EXPECT_EQ(Sat("900000002").NumeroQuadrosRecebidos(), 4u);
  EXPECT_EQ(Sat("900000001").NumeroQuadrosRecebidos(), 2u);
}

TEST_F(MapaPortas, PortaPresaPorOutroProcessoEPulada) {
  Anexa("ttyACM0", "900001001");
  Anexa("ttyACM1", "900001002");
  Anexa("ttyACM2", "900001003");
  PortaPresa presa(dev_ + "/ttyACM1");
  ASSERT_TRUE(presa.Presa());
  testing::internal::CaptureStdout();
  EXPECT_EQ(TomaBloco(lib_.GetMapaPortasSAT(kCodigo)),
            "900001001:ttyACM0;900001003:ttyACM2;");
  EXPECT_EQ(TomaBloco(lib_.GetPortaSAT("900001002", 1, kCodigo)), std::nullopt);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(Sat("900001002").NumeroQuadrosRecebidos(), 0u);
  const std::vector<std::string> log = Log();
  EXPECT_EQ(
      std::count(log.begin(), log.end(), "Could not open port ttyACM1\r\n"), 2);
}

TEST_F(MapaPortas, DuasThreadsAoMesmoTempoUmaDepoisDaOutra) {
  // The first SAT answers late, so that the second call comes while the
  // first is in the middle of its walk.
  satsim::ConfiguracaoSimulador lenta;
  lenta.falha.modo = satsim::ModoFalha::atraso;
  lenta.falha.atrasoMs = 300;
  AnexaTres(lenta);

  std::optional<std::string> mapa, porta;
  testing::internal::CaptureStdout();
  std::thread primeira(
      [&] { mapa = TomaBloco(lib_.GetMapaPortasSAT(kCodigo)); });
  ASSERT_TRUE(Sat("900001001").EsperaQuadros(1, 10s));
  std::thread segunda(
      [&] { porta = TomaBloco(lib_.GetPortaSAT("900001003", 2, kCodigo)); });
  primeira.join();
  segunda.join();
  testing::internal::GetCapturedStdout();

  EXPECT_EQ(mapa, "900001001:ttyACM2;900001003:ttyACM10;");
  EXPECT_EQ(porta, "ttyACM10");
  // One walk after the other: the second's entry line follows the first's
  // exit line, and no probe found a port held by the other walk.
  const std::vector<std::string> log = Log();
  const std::string processo = std::to_string(getpid());
  const auto saida = std::find(log.begin(), log.end(),
                               "Exiting GetPortaSAT @ " + processo + "\r\n");
  const auto entrada =
      std::find(log.begin(), log.end(),
                "Entered GetPortaSAT(900001003) @ " + processo + "\r\n");
  ASSERT_NE(saida, log.end());
  ASSERT_NE(entrada, log.end());
  EXPECT_LT(saida, entrada);
  EXPECT_EQ(log.front(), "Entered GetMapaPortasSAT @ " + processo + "\r\n");
  for (const std::string& linha : log)
    EXPECT_EQ(linha.find("Could not open port"), std::string::npos);
}

}  // namespace
