// Every fault mode of the simulator against the real library: what the host
// sees, and that the next command works again.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "ambiente.h"

namespace {

using satsim::ModoFalha;
using namespace std::chrono_literals;

struct CasoFalha {
  const char* nome;
  ModoFalha modo;
  int32_t codigo;  // -1: any code the library may give
  uint8_t controle = 6;
  int atrasoMs = 0;
};

std::ostream& operator<<(std::ostream& o, const CasoFalha& c) {
  return o << c.nome;
}

class FalhaTeste : public Ambiente,
                   public ::testing::WithParamInterface<CasoFalha> {};

TEST_P(FalhaTeste, ResultadoERecuperacao) {
  const CasoFalha& caso = GetParam();
  satsim::ConfiguracaoSimulador c;
  c.falha.modo = caso.modo;
  c.falha.primeira = c.falha.ultima = 1;  // only the first request
  c.falha.codigoControle = caso.controle;
  if (caso.atrasoMs) c.falha.atrasoMs = caso.atrasoMs;
  auto& sat = Inicia("COM3", c);
  lib_.AbreSerialSAT(3, 0, 0, 0, 0);

  const std::string resposta = lib_.ConsultarSAT(1);
  const int32_t codigo = lib_.Codigo();
  if (caso.codigo >= 0) {
    EXPECT_EQ(codigo, caso.codigo);
  }
  if (codigo == 0) {
    EXPECT_EQ(resposta.substr(0, 13), "000001|08000|");
  } else {
    EXPECT_EQ(resposta, "000001|9999|" + lib_.Mensagem());
  }

  // The device answers the second request correctly, unless it hung up.
  const std::string segunda = lib_.ConsultarSAT(2);
  if (caso.modo == ModoFalha::desliga) {
    // The line is gone: the port no longer opens.
    EXPECT_EQ(lib_.Codigo(), 1);
    EXPECT_TRUE(sat.Desligou());
  } else {
    // A reply that came too late for the first request may be taken for the
    // second's: the library does not match sequence numbers.
    EXPECT_EQ(lib_.Codigo(), 0) << segunda;
    EXPECT_NE(segunda.find("|08000|"), std::string::npos) << segunda;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modos, FalhaTeste,
    ::testing::Values(
        CasoFalha{"nenhuma", ModoFalha::nenhuma, 0},
        CasoFalha{"silencio", ModoFalha::silencio, 32768},
        CasoFalha{"atraso_dentro_do_limite", ModoFalha::atraso, 0, 6, 300},
        CasoFalha{"atraso_alem_do_limite", ModoFalha::atraso, 32768, 6, 2500},
        CasoFalha{"gotejamento", ModoFalha::gotejamento, 32768},
        CasoFalha{"controle_6", ModoFalha::controle, 32768, 6},
        CasoFalha{"controle_17", ModoFalha::controle, 32768, 17},
        CasoFalha{"controle_21", ModoFalha::controle, 32768, 21},
        CasoFalha{"controle_22", ModoFalha::controle, 32768, 22},
        CasoFalha{"controle_desconhecido", ModoFalha::controle, 32768, 99},
        CasoFalha{"checksum_errado", ModoFalha::checksumErrado, 0},
        CasoFalha{"curto", ModoFalha::curto, 32768},
        CasoFalha{"comprimento_zero", ModoFalha::comprimentoZero, 32768},
        CasoFalha{"comprimento_enorme", ModoFalha::comprimentoEnorme, 32768},
        CasoFalha{"metade", ModoFalha::metade, 32768},
        CasoFalha{"desliga", ModoFalha::desliga, 32768},
        CasoFalha{"lixo_antes", ModoFalha::lixo, 0}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(Ambiente, QuadroDeControleLongoDaRespostaVazia) {
  // A control frame long enough to pass for a whole response is an empty
  // reply: code 1.
  satsim::ConfiguracaoSimulador c;
  c.falha.modo = ModoFalha::controle;
  c.falha.codigoControle = 6;
  c.falha.tamanhoControle = 20;
  Inicia("COM3", c);
  lib_.AbreSerialSAT(3, 0, 0, 0, 0);
  lib_.ConsultarSAT(1);
  EXPECT_EQ(lib_.Codigo(), 1);
}

// A device that has stopped reading: a pty linked at `link` whose master is
// held open and never read.
class PtySemLeitor {
 public:
  explicit PtySemLeitor(const std::string& link) : link_(link) {
    mestre_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char nome[128] = {};
    if (mestre_ < 0 || grantpt(mestre_) != 0 || unlockpt(mestre_) != 0 ||
        ptsname_r(mestre_, nome, sizeof nome) != 0 ||
        symlink(nome, link_.c_str()) != 0)
      ADD_FAILURE() << "no pty";
  }
  ~PtySemLeitor() {
    unlink(link_.c_str());
    if (mestre_ >= 0) close(mestre_);
  }
  PtySemLeitor(const PtySemLeitor&) = delete;
  PtySemLeitor& operator=(const PtySemLeitor&) = delete;

 private:
  std::string link_;
  int mestre_ = -1;
};

TEST_F(Ambiente, DispositivoQueParouDeLerFalhaAEscritaSemEsperarResposta) {
  // By the byte rule alone the 30 KB would hold the write 30.5 s; the device
  // takes no byte once the pty's buffer is full, and the write fails then.
  PtySemLeitor dispositivo(dev_ + "/COM3");
  lib_.ArquivoLog("sat.log");
  lib_.AbreSerialSAT(3, 0, 0, 0, 0);
  const std::string codigo(30 << 10, 'c');
  const auto inicio = std::chrono::steady_clock::now();
  const std::string resposta =
      lib_.ConsultarStatusOperacional(1, codigo.c_str());
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, 10s);
  EXPECT_EQ(lib_.Codigo(), 32769);
  EXPECT_EQ(resposta,
            "000001|9999|Erro ao tentar abrir a porta de comunicacao!!");
  const std::string log = LeArquivo("sat.log");
  EXPECT_NE(log.find("WriteFile Failed!\r\n"), std::string::npos);
  EXPECT_EQ(log.find("Request timed out!"), std::string::npos);
}

}  // namespace
