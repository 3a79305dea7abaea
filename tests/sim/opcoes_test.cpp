// satsim's command line.
#include "sim/opcoes.h"

#include <gtest/gtest.h>

namespace satsim {
namespace {

OpcoesSatsim Le(const std::vector<std::string>& a) {
  OpcoesSatsim o;
  std::string erro;
  EXPECT_TRUE(LeOpcoes(a, &o, &erro)) << erro;
  return o;
}

TEST(Opcoes, PadroesSemArgumentos) {
  const OpcoesSatsim o = Le({});
  const ConfiguracaoSimulador& c = o.configuracao;
  EXPECT_EQ(c.dispositivo.numeroSerie, "900004019");
  EXPECT_EQ(c.dispositivo.codigoAtivacao, "12345678");
  EXPECT_EQ(c.dispositivo.estado, EstadoDispositivo::ativo);
  EXPECT_EQ(c.falha.modo, ModoFalha::nenhuma);
  EXPECT_TRUE(c.link.empty());
  EXPECT_FALSE(o.ajuda || o.verboso || o.ignoraEntrada);
  EXPECT_TRUE(o.arquivoQuadros.empty());
}

TEST(Opcoes, DispositivoEFalha) {
  const OpcoesSatsim o =
      Le({"--serie", "123", "--codigo=abc", "--estado", "bloqueado", "--link",
          "/tmp/x/COM3", "--falha", "controle", "--controle", "17", "--valor",
          "4660", "--tamanho-controle", "16", "--na", "2", "--verboso"});
  const ConfiguracaoSimulador& c = o.configuracao;
  EXPECT_EQ(c.dispositivo.numeroSerie, "123");
  EXPECT_EQ(c.dispositivo.codigoAtivacao, "abc");
  EXPECT_EQ(c.dispositivo.estado, EstadoDispositivo::bloqueado);
  EXPECT_EQ(c.link, "/tmp/x/COM3");
  EXPECT_EQ(c.falha.modo, ModoFalha::controle);
  EXPECT_EQ(c.falha.codigoControle, 17);
  EXPECT_EQ(c.falha.valorControle, 4660u);
  EXPECT_EQ(c.falha.tamanhoControle, 16u);
  EXPECT_EQ(c.falha.primeira, 2);
  EXPECT_EQ(c.falha.ultima, 2);
  EXPECT_TRUE(o.verboso);
  EXPECT_EQ(Le({"--grava", "/tmp/x/quadros"}).arquivoQuadros, "/tmp/x/quadros");
}

TEST(Opcoes, ParametrosDasFalhas) {
  const ConfiguracaoFalha f = Le({"--falha", "gotejamento", "--intervalo", "5",
                                  "--comprimento", "4000000", "--atraso", "250",
                                  "--bytes", "3", "--desde", "4", "--ate", "9"})
                                  .configuracao.falha;
  EXPECT_EQ(f.modo, ModoFalha::gotejamento);
  EXPECT_EQ(f.intervaloMs, 5);
  EXPECT_EQ(f.comprimentoDeclarado, 4000000u);
  EXPECT_EQ(f.atrasoMs, 250);
  EXPECT_EQ(f.bytes, 3u);
  EXPECT_EQ(f.primeira, 4);
  EXPECT_EQ(f.ultima, 9);
}

TEST(Opcoes, AjudaListaCadaOpcaoECadaModo) {
  EXPECT_TRUE(Le({"--help"}).ajuda);
  EXPECT_TRUE(Le({"-h"}).ajuda);
  const std::string ajuda = TextoAjuda();
  for (const char* o :
       {"--serie", "--codigo", "--estado", "--link", "--semente", "--falha",
        "--atraso", "--intervalo", "--controle", "--valor",
        "--tamanho-controle", "--bytes", "--comprimento", "--desde", "--ate",
        "--na", "--verboso", "--ignora-entrada", "--help"})
    EXPECT_NE(ajuda.find(o), std::string::npos) << o;
  EXPECT_NE(ajuda.find("--grava ARQUIVO"), std::string::npos);
  for (const char* m :
       {"nenhuma", "silencio", "atraso", "gotejamento", "controle", "checksum",
        "curto", "zero", "enorme", "metade", "desliga", "lixo"}) {
    ModoFalha modo;
    EXPECT_TRUE(LeModoFalha(m, &modo)) << m;
    EXPECT_NE(ajuda.find("  " + std::string(m) + " "), std::string::npos) << m;
  }
}

class OpcaoRuim : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(OpcaoRuim, Recusada) {
  OpcoesSatsim o;
  std::string erro;
  EXPECT_FALSE(LeOpcoes(GetParam(), &o, &erro));
  EXPECT_FALSE(erro.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Casos, OpcaoRuim,
    testing::Values(std::vector<std::string>{"--nada"},
                    std::vector<std::string>{"--serie"},
                    std::vector<std::string>{"--serie", "12a"},
                    std::vector<std::string>{"--estado", "ligado"},
                    std::vector<std::string>{"--falha", "quebrado"},
                    std::vector<std::string>{"--controle", "256"},
                    std::vector<std::string>{"--atraso", "-1"},
                    std::vector<std::string>{"--na", "0"},
                    std::vector<std::string>{"--codigo", "a|b"},
                    std::vector<std::string>{"--verboso=1"},
                    std::vector<std::string>{"--grava", ""},
                    std::vector<std::string>{"posicional"}));

}  // namespace
}  // namespace satsim
