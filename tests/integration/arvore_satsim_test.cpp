// satsim's own device tree: the library finds the simulated SATs through
// its automatic search and its port map with nothing built by hand, and the
// tree and links go when satsim stops.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ambiente.h"

namespace {

class ArvoreSatsim : public Ambiente {
 protected:
  // No port named yet: the automatic search runs.
  Biblioteca::Instancia InstanciaDaBiblioteca() const override {
    return Biblioteca::Instancia::propria;
  }
  void SetUp() override {
    Ambiente::SetUp();
    raiz_ = diretorio_ + "/arvore";
    setenv("SATQELMO_SYSFS_ROOT", raiz_.c_str(), 1);
    setenv("SATQELMO_DEV_DIR", (raiz_ + "/dev").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("SATQELMO_SYSFS_ROOT");
    Ambiente::TearDown();
  }

  // A device in the tree, as satsim --sysfs makes the i-th one (from 0).
  satsim::Simulador& Anexa(int i, const std::string& serie) {
    satsim::ConfiguracaoSimulador c;
    c.dispositivo.numeroSerie = serie;
    c.sysfs = raiz_;
    c.usbSysfs = "1-" + std::to_string(i + 1);
    c.ttySysfs = "ttyACM" + std::to_string(i);
    std::string erro;
    auto sim = satsim::Simulador::Inicia(c, &erro);
    EXPECT_TRUE(sim) << erro;
    sims_.push_back(std::move(sim));
    return *sims_.back();
  }

  std::string raiz_;
};

TEST_F(ArvoreSatsim, BuscaAutomaticaEMapaAchamOsDispositivos) {
  satsim::Simulador& primeiro = Anexa(0, "900007001");
  Anexa(1, "900007002");
  EXPECT_EQ(primeiro.Link(), raiz_ + "/dev/ttyACM0");

  // No port named: the search takes the first SAT of the tree.
  testing::internal::CaptureStdout();
  EXPECT_EQ(CamposResposta(lib_.ConsultarSAT(1)).at(1), "08000");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(primeiro.NumeroQuadrosRecebidos(), 1u);

  testing::internal::CaptureStdout();
  char* mapa = lib_.GetMapaPortasSAT("12345678");
  testing::internal::GetCapturedStdout();
  ASSERT_NE(mapa, nullptr);
  EXPECT_STREQ(mapa, "900007001:ttyACM0;900007002:ttyACM1;");
  std::free(mapa);
  testing::internal::CaptureStdout();
  char* porta = lib_.GetPortaSAT("900007002", 1, "12345678");
  testing::internal::GetCapturedStdout();
  ASSERT_NE(porta, nullptr);
  EXPECT_STREQ(porta, "ttyACM1");
  std::free(porta);

  lib_.Descarrega();
  for (auto s = sims_.rbegin(); s != sims_.rend(); ++s) (*s)->Para();
  EXPECT_FALSE(std::filesystem::exists(raiz_));
}

// A second device on a link a live one holds refuses, and leaves the link
// to its owner.
TEST_F(ArvoreSatsim, LinkDeOutroSatsimVivoRecusado) {
  satsim::ConfiguracaoSimulador c;
  c.link = dev_ + "/COM3";
  std::string erro;
  auto dono = satsim::Simulador::Inicia(c, &erro);
  ASSERT_TRUE(dono) << erro;
  auto segundo = satsim::Simulador::Inicia(c, &erro);
  EXPECT_FALSE(segundo);
  EXPECT_NE(erro.find("outro satsim em execução"), std::string::npos) << erro;
  EXPECT_EQ(std::filesystem::read_symlink(c.link).string(), dono->CaminhoPty());
  dono->Para();
  EXPECT_FALSE(
      std::filesystem::exists(std::filesystem::symlink_status(c.link)));
  // Once its owner is gone, the link may be made again.
  auto terceiro = satsim::Simulador::Inicia(c, &erro);
  EXPECT_TRUE(terceiro) << erro;
}

}  // namespace
