// Port mapping over several SATs of the device tree, each on its own COM
// port (tests/win32/run writes the tree "mapa"): GetPortaSAT and
// GetMapaPortasSAT through SetupDi and the registry, blocks from GlobalAlloc.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "ambiente.h"
#include "biblioteca.h"
#include "registro_log.h"

namespace {

constexpr char kCodigo[] = "12345678";

struct SatDoMapa {
  std::string serie;
  std::string porta;
};

// "serie:porta" from SATQELMO_TESTE_MAPA_<papel>.
SatDoMapa Sat(const std::string& papel) {
  const std::string valor = Ambiente(("SATQELMO_TESTE_MAPA_" + papel).c_str());
  const std::size_t dois = valor.find(':');
  if (dois == std::string::npos) return {};
  return {valor.substr(0, dois), valor.substr(dois + 1)};
}

// In the tree's order: a SAT whose COM port has no device, then three that
// answer: the first late, the second with an error code (it was activated
// with another code), the third at once.
SatDoMapa Ausente() { return Sat("AUSENTE"); }
SatDoMapa Lento() { return Sat("LENTO"); }
SatDoMapa OutroCodigo() { return Sat("OUTRO_CODIGO"); }
SatDoMapa Bom() { return Sat("BOM"); }

// The request frames recorded by the device on `porta`, raw.
std::string Gravacao(const std::string& porta) {
  return LeArquivo(Ambiente("SATQELMO_TESTE_MAPA_QUADROS") + porta + ".bin");
}

// A block returned by the DLL, as text, released as the header says; its
// size as GlobalAlloc gave it goes to *tamanho.
std::optional<std::string> TomaBloco(char* bloco, SIZE_T* tamanho = nullptr) {
  if (bloco == nullptr) return std::nullopt;
  std::string texto = bloco;
  if (tamanho != nullptr) *tamanho = GlobalSize(bloco);
  EXPECT_EQ(GlobalFree(bloco), nullptr) << GetLastError();
  return texto;
}

std::string Processo() { return std::to_string(GetCurrentProcessId()); }

class MapaPortas : public TesteDll {
 protected:
  void SetUp() override {
    ASSERT_EQ(ArvoreDispositivos(), "mapa")
        << "tests/win32/run writes the device tree of this suite";
    ASSERT_FALSE(Bom().porta.empty());
    TesteDll::SetUp();
    DeleteFileA(kLog);
    dll.ArquivoLog(kLog);
  }
  void TearDown() override {
    TesteDll::TearDown();
    DeleteFileA(kLog);
  }
  std::vector<std::string> Entradas() {
    std::vector<std::string> textos;
    EXPECT_TRUE(SeparaEntradas(LeArquivo(kLog), textos));
    return textos;
  }
  static constexpr char kLog[] = "mapa.log";
};

TEST_F(MapaPortas, MapaListaOsDoisQueResponderamEmOrdem) {
  SIZE_T tamanho = 0;
  EXPECT_EQ(TomaBloco(dll.GetMapaPortasSAT(kCodigo), &tamanho),
            Lento().serie + ":" + Lento().porta + ";" + Bom().serie + ":" +
                Bom().porta + ";");
  EXPECT_EQ(tamanho, 1024u);

  // The SAT without a device is skipped with its line, and the walk goes on.
  const std::vector<std::string> log = Entradas();
  EXPECT_TRUE(
      ContemNaOrdem(log, {"Entered GetMapaPortasSAT @ " + Processo() + "\r\r\n",
                          "Port found: " + Ausente().porta + "\r\r\n",
                          "Could not open port " + Ausente().porta + "\r\r\n",
                          "Openned port " + Lento().porta + "\r\r\n",
                          "Openned port " + OutroCodigo().porta + "\r\r\n",
                          "Openned port " + Bom().porta + "\r\r\n",
                          "Exiting GetPortaSAT @ " + Processo() + "\r\r\n"}));
  EXPECT_EQ(LeArquivo(kLog).find(kCodigo), std::string::npos);
}

TEST_F(MapaPortas, PortaDoTerceiroFicaNomeadaParaOsComandos) {
  SIZE_T tamanho = 0;
  EXPECT_EQ(
      TomaBloco(dll.GetPortaSAT(Bom().serie.c_str(), 5, kCodigo), &tamanho),
      Bom().porta);
  EXPECT_EQ(tamanho, Bom().porta.size() + 1);

  // The port is closed, but named: the next command goes to that SAT alone.
  const std::size_t antes[3] = {Gravacao(Lento().porta).size(),
                                Gravacao(OutroCodigo().porta).size(),
                                Gravacao(Bom().porta).size()};
  const std::string resposta = dll.ConsultarSAT(6);
  EXPECT_EQ(CampoResposta(resposta, 1), "08000") << resposta;
  EXPECT_NE(Gravacao(Bom().porta).substr(antes[2]).find("000006|ConsultarSAT"),
            std::string::npos);
  EXPECT_EQ(Gravacao(Lento().porta).size(), antes[0]);
  EXPECT_EQ(Gravacao(OutroCodigo().porta).size(), antes[1]);

  // The SAT activated with another code is never matched.
  EXPECT_EQ(dll.GetPortaSAT(OutroCodigo().serie.c_str(), 7, kCodigo), nullptr);
}

struct Chamada {
  const Biblioteca* dll;
  std::optional<std::string> resultado;
};

DWORD WINAPI Mapeia(LPVOID parametro) {
  auto* c = static_cast<Chamada*>(parametro);
  c->resultado = TomaBloco(c->dll->GetMapaPortasSAT(kCodigo));
  return 0;
}

DWORD WINAPI ProcuraBom(LPVOID parametro) {
  auto* c = static_cast<Chamada*>(parametro);
  c->resultado =
      TomaBloco(c->dll->GetPortaSAT(Bom().serie.c_str(), 2, kCodigo));
  return 0;
}

TEST_F(MapaPortas, DuasThreadsAoMesmoTempoUmaDepoisDaOutra) {
  Chamada mapa{&dll, {}}, porta{&dll, {}};
  const std::size_t antes = Gravacao(Lento().porta).size();
  HANDLE primeira = CreateThread(nullptr, 0, Mapeia, &mapa, 0, nullptr);
  ASSERT_NE(primeira, nullptr);
  // The second call comes while the first waits for the late SAT's answer.
  for (int i = 0; i < 1000 && Gravacao(Lento().porta).size() == antes; ++i)
    Sleep(10);
  HANDLE segunda = CreateThread(nullptr, 0, ProcuraBom, &porta, 0, nullptr);
  ASSERT_NE(segunda, nullptr);
  WaitForSingleObject(primeira, INFINITE);
  WaitForSingleObject(segunda, INFINITE);
  CloseHandle(primeira);
  CloseHandle(segunda);

  EXPECT_EQ(mapa.resultado, Lento().serie + ":" + Lento().porta + ";" +
                                Bom().serie + ":" + Bom().porta + ";");
  EXPECT_EQ(porta.resultado, Bom().porta);
  // One walk after the other: the second's entry line follows the first's
  // exit line.
  const std::vector<std::string> log = Entradas();
  const auto saida = std::find(
      log.begin(), log.end(), "Exiting GetPortaSAT @ " + Processo() + "\r\r\n");
  const auto entrada = std::find(
      log.begin(), log.end(),
      "Entered GetPortaSAT(" + Bom().serie + ") @ " + Processo() + "\r\r\n");
  ASSERT_NE(saida, log.end());
  ASSERT_NE(entrada, log.end());
  EXPECT_LT(saida, entrada);
  EXPECT_EQ(log.front(), "Entered GetMapaPortasSAT @ " + Processo() + "\r\r\n");
}

}  // namespace
