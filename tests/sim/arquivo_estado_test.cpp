// The state file: the device's memory across runs, replaced whole.
#include "sim/estado/arquivo_estado.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

#include "sat_teste.h"
#include "sim/simulador.h"

namespace satsim {
namespace {

using satsim_teste::DiretorioTemporario;
using satsim_teste::SatDeTeste;

std::string LeTudo(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void EscreveTudo(const std::string& caminho, const std::string& texto) {
  std::ofstream(caminho, std::ios::binary) << texto;
}

ConfiguracaoDispositivo ComArquivo(const std::string& caminho) {
  ConfiguracaoDispositivo c;
  c.estado = EstadoDispositivo::naoAtivado;
  c.arquivoEstado = caminho;
  return c;
}

TEST(ArquivoEstado, ReinicioContinuaDeOndeParou) {
  DiretorioTemporario dir;
  const std::string arquivo = dir.Caminho() + "/sat.estado";
  SatDeTeste sat(ComArquivo(arquivo));
  EXPECT_TRUE(std::filesystem::exists(arquivo));  // made at the start
  sat.Envia("000001|AtivarSAT|1|segredo|08723218000186|35");
  ASSERT_EQ(sat.Associa("segredo"), "13000");
  sat.Envia("000002|ConfigurarInterfaceDeRede|segredo|" +
            satsim_teste::RedeIpFixo());
  const auto venda = sat.Vende("000003", "segredo");
  ASSERT_EQ(venda.size(), 12u);
  sat.Envia("000004|BloquearSAT|segredo");
  // A session field of any bytes is kept as it came.
  sat.Envia(std::string_view("0\n\xff\0|ConsultarSAT", 17));
  const std::string antes =
      SerializaMemoria("900004019", sat.Dispositivo().Memoria());

  sat.Reinicia();
  EXPECT_EQ(SerializaMemoria("900004019", sat.Dispositivo().Memoria()), antes);
  const auto status = sat.Campos("000005|ConsultarStatusOperacional|segredo");
  ASSERT_EQ(status.size(), 28u);
  EXPECT_EQ(status[6], "IPFIX");
  EXPECT_EQ(status[20], venda[8].substr(3));  // ULTIMO_CF_E_SAT
  EXPECT_EQ(status[27], "2");
  EXPECT_EQ(sat.Envia("000006|ConsultarNumeroSessao|segredo|3"),
            satsim_teste::Junta(venda));
  EXPECT_EQ(sat.Envia("000007|ConsultarUltimaSessaoFiscal|segredo"),
            satsim_teste::Junta(venda));
  // The sale restored is the one cancelled, within its deadline.
  sat.Envia("000008|DesbloquearSAT|segredo");
  sat.Avanca(600);
  sat.Reinicia();
  const auto f = satsim_teste::Campos(
      sat.Envia("000009|CancelarUltimaVenda|segredo|" + venda[8] + "|" +
                satsim_teste::CancelamentoExemplo(
                    venda[8], satsim_teste::kAssinaturaTeste)));
  ASSERT_EQ(f.size(), 12u);
  EXPECT_EQ(f[1], "07000");
  EXPECT_EQ(sat.Dispositivo().UltimaVenda()->chave, venda[8].substr(3));
}

TEST(ArquivoEstado, TrocadoInteiroNuncaEscritoPelaMetade) {
  DiretorioTemporario dir;
  const std::string arquivo = dir.Caminho() + "/sat.estado";
  SatDeTeste sat(ComArquivo(arquivo));
  sat.Envia("000001|AtivarSAT|1|segredo|08723218000186|35");
  ASSERT_EQ(sat.Associa("segredo"), "13000");
  const std::string antes = LeTudo(arquivo);
  // A reader that opened the file before a write keeps reading the old
  // contents whole: the new ones come in a new file, renamed over it.
  const int leitor = open(arquivo.c_str(), O_RDONLY);
  ASSERT_GE(leitor, 0);
  sat.Vende("000002", "segredo");
  std::string lido(antes.size() + 1, '\0');
  EXPECT_EQ(pread(leitor, lido.data(), lido.size(), 0),
            static_cast<ssize_t>(antes.size()));
  lido.resize(antes.size());
  close(leitor);
  EXPECT_EQ(lido, antes);
  const std::string depois = LeTudo(arquivo);
  EXPECT_NE(depois, antes);
  MemoriaSat m;
  std::string erro;
  EXPECT_TRUE(LeMemoria(depois, "900004019", &m, &erro)) << erro;
  EXPECT_TRUE(m.ultimaVenda);
  // No temporary file is left behind.
  size_t arquivos = 0;
  for ([[maybe_unused]] const auto& e :
       std::filesystem::directory_iterator(dir.Caminho()))
    ++arquivos;
  EXPECT_EQ(arquivos, 1u);
}

TEST(ArquivoEstado, ArquivoIncompletoOuAlheioRecusado) {
  DiretorioTemporario dir;
  const std::string arquivo = dir.Caminho() + "/sat.estado";
  {
    SatDeTeste sat(ComArquivo(arquivo));
    sat.Envia("000001|AtivarSAT|1|segredo|08723218000186|35");
    ASSERT_EQ(sat.Associa("segredo"), "13000");
    ASSERT_EQ(sat.Associa("segredo"), "13000");
    sat.Vende("000002", "segredo");
  }
  const std::string bom = LeTudo(arquivo);
  const size_t fim = bom.rfind("fim\n");
  ASSERT_NE(fim, std::string::npos);
  const std::string casos[] = {
      "",
      bom.substr(0, bom.size() / 2),
      bom.substr(0, fim),
      bom.substr(0, bom.size() - 1),
      bom.substr(0, fim) + "desconhecido x\nfim\n",
      bom.substr(0, fim) + "sessao !!!! AAAA\nfim\n",
      "satsim-estado 2\n" + bom.substr(bom.find('\n') + 1),
  };
  for (const std::string& caso : casos) {
    EscreveTudo(arquivo, caso);
    Dispositivo d{ComArquivo(arquivo)};
    std::string erro;
    EXPECT_FALSE(d.AbreEstado(&erro)) << caso.size();
    EXPECT_NE(erro.find(arquivo), std::string::npos) << erro;
  }

  EscreveTudo(arquivo, bom);
  ConfiguracaoDispositivo outro = ComArquivo(arquivo);
  outro.numeroSerie = "900004020";
  ConfiguracaoSimulador c;
  c.dispositivo = outro;
  std::string erro;
  EXPECT_FALSE(Simulador::Inicia(c, &erro));
  EXPECT_NE(erro.find("outro dispositivo"), std::string::npos) << erro;
}

// Items that parse but that the commands could not use (a stored sale's key
// or time stamp too short, a number or its instant out of range) stop the
// start with a message; nothing in the file reaches a command.
TEST(ArquivoEstado, ItensForaDoFormatoRecusadosNoInicio) {
  DiretorioTemporario dir;
  const std::string arquivo = dir.Caminho() + "/sat.estado";
  MemoriaSat base;
  ConfiguracaoDispositivo ativo = ComArquivo(arquivo);
  ativo.estado = EstadoDispositivo::ativo;
  {
    SatDeTeste sat(ativo);
    ASSERT_EQ(sat.Vende("000001")[1], "06000");
    base = sat.Dispositivo().Memoria();
  }
  const std::vector<std::function<void(MemoriaSat&)>> estragos = {
      [](MemoriaSat& m) { m.ultimaVenda->chave = "123"; },
      [](MemoriaSat& m) { m.ultimaVenda->timeStamp = "2024"; },
      [](MemoriaSat& m) { m.ultimaVenda->total = "x"; },
      [](MemoriaSat& m) {
        m.ultimaVenda->instante = std::numeric_limits<Instante>::min();
      },
      [](MemoriaSat& m) { m.ultimaVenda->instante = -1; },
      [](MemoriaSat& m) { m.proximoCFe = 0; },
      [](MemoriaSat& m) { m.ultimaChave = "1"; },
      [](MemoriaSat& m) { m.codigoUf = 99; },
      [](MemoriaSat& m) { m.ultimaSefaz = "2024"; },
      [](MemoriaSat& m) { m.estadoRede = "A|B"; },
      [](MemoriaSat& m) { m.memoriaUsada = std::string(41, 'M'); },
      [](MemoriaSat& m) { m.desvioRelogioS = kMaiorDesvioRelogioS + 1; },
  };
  for (size_t i = 0; i < estragos.size(); ++i) {
    MemoriaSat m = base;
    estragos[i](m);
    EscreveTudo(arquivo, SerializaMemoria("900004019", m));
    Dispositivo d{ativo};
    std::string erro;
    EXPECT_FALSE(d.AbreEstado(&erro)) << i;
    EXPECT_NE(erro.find("fora do formato"), std::string::npos) << erro;
  }
}

// What the status reports of SEFAZ, the network, the memory and the clock:
// set by the options, kept in the state, the options over the state at
// each start; a state without them is the device as it always was.
TEST(ArquivoEstado, AjustesDoStatusGuardadosEAsOpcoesPorCima) {
  using satsim_teste::Carimbo;
  using satsim_teste::kInstante;
  constexpr size_t kStatusLan = 13, kUsada = 16, kAtual = 17, kUltima = 24;
  DiretorioTemporario dir;
  const std::string arquivo = dir.Caminho() + "/sat.estado";
  ConfiguracaoDispositivo simples = ComArquivo(arquivo);
  simples.estado = EstadoDispositivo::ativo;
  {
    SatDeTeste sat(simples);
    const auto f = sat.Campos("000001|ConsultarStatusOperacional|12345678");
    ASSERT_EQ(f.size(), 28u);
    EXPECT_EQ(f[kStatusLan], "CONECTADO");
    EXPECT_EQ(f[kUsada], "12 MB");
    EXPECT_EQ(f[kAtual], Carimbo(kInstante));
    EXPECT_EQ(f[kUltima], f[kAtual]);
    // Nothing of them in the file while unset: an earlier satsim reads it.
    EXPECT_EQ(LeTudo(arquivo).find("sefaz"), std::string::npos);
  }
  ConfiguracaoDispositivo ajustado = simples;
  ajustado.diasSemSefaz = 9;
  ajustado.estadoRede = "NAO_CONECTADO";
  ajustado.memoriaUsada = "3,5 GB";
  ajustado.desvioRelogioS = 600;
  const std::string ultima = Carimbo(kInstante + 600 - 9 * 86400);
  {
    SatDeTeste sat(ajustado);
    const auto f = sat.Campos("000002|ConsultarStatusOperacional|12345678");
    EXPECT_EQ(f[kStatusLan], "NAO_CONECTADO");
    EXPECT_EQ(f[kUsada], "3,5 GB");
    EXPECT_EQ(f[kAtual], Carimbo(kInstante + 600));
    EXPECT_EQ(f[kUltima], ultima);
    // The offset moves the documents' dates too.
    EXPECT_EQ(sat.Vende("000003")[7], Carimbo(kInstante + 600));
  }
  {
    // Without the options, the state's values, the last communication an
    // absolute time that ages.
    SatDeTeste sat(simples);
    sat.Avanca(86400);
    const auto f = sat.Campos("000004|ConsultarStatusOperacional|12345678");
    EXPECT_EQ(f[kStatusLan], "NAO_CONECTADO");
    EXPECT_EQ(f[kUsada], "3,5 GB");
    EXPECT_EQ(f[kAtual], Carimbo(kInstante + 86400 + 600));
    EXPECT_EQ(f[kUltima], ultima);
  }
  {
    ConfiguracaoDispositivo outro = simples;
    outro.diasSemSefaz = 3;
    outro.desvioRelogioS = -120;
    SatDeTeste sat(outro);
    const auto f = sat.Campos("000005|ConsultarStatusOperacional|12345678");
    EXPECT_EQ(f[kAtual], Carimbo(kInstante - 120));
    EXPECT_EQ(f[kUltima], Carimbo(kInstante - 120 - 3 * 86400));
    EXPECT_EQ(f[kStatusLan], "NAO_CONECTADO");  // kept, not given
  }
}

TEST(ArquivoEstado, DiretorioQueNaoExiste) {
  DiretorioTemporario dir;
  Dispositivo d{ComArquivo(dir.Caminho() + "/falta/sat.estado")};
  std::string erro;
  EXPECT_FALSE(d.AbreEstado(&erro));
  EXPECT_FALSE(erro.empty());
}

}  // namespace
}  // namespace satsim
