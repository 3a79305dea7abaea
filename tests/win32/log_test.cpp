// The diagnostic log switched on by "satqelmo.ini" in the current directory,
// written in text mode: every line feed is stored as "\r\n".
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ambiente.h"
#include "biblioteca.h"
#include "registro_log.h"

namespace {

constexpr char kIni[] = "satqelmo.ini";
constexpr char kArquivoLog[] = "satqelmo_ini.log";

void Grava(const char* nome, const std::string& bytes) {
  std::FILE* f = std::fopen(nome, "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

class LogPeloIni : public TesteDll {
 protected:
  void SetUp() override {
    DeleteFileA(kArquivoLog);
    TesteDll::SetUp();
  }
  void TearDown() override {
    TesteDll::TearDown();
    DeleteFileA(kIni);
    DeleteFileA(kArquivoLog);
  }
};

TEST_F(LogPeloIni, LigadoComOsRetornosDeCarroDoModoTexto) {
  Grava(kIni, "[log]\r\nGeraArqLog = 1\r\nNomeArqLog = satqelmo_ini.log\r\n");
  dll.AbreSerialSAT(PortaSat(), 0, 0, 0, 0);
  const std::string resposta = dll.ConsultarSAT(1);
  ASSERT_EQ(CampoResposta(resposta, 1), "08000") << resposta;

  const std::string bytes = LeArquivo(kArquivoLog);
  std::vector<std::string> entradas;
  // Each entry starts with "\r\n" and its stamp; no line feed stands alone.
  ASSERT_TRUE(SeparaEntradas(bytes, entradas)) << bytes;
  ASSERT_GE(entradas.size(), 5u) << bytes;
  // The third entry is the text "\r\n": its line feed gains a carriage
  // return of its own.
  const std::vector<std::string> inicio = {"porta: ", "\\\\.\\COM3", "\r\r\n",
                                           "000001|ConsultarSAT"};
  EXPECT_EQ(std::vector<std::string>(entradas.begin(), entradas.begin() + 4),
            inicio);
  EXPECT_EQ(entradas.back(), resposta);
  // No line break follows the last entry.
  EXPECT_EQ(bytes.substr(bytes.size() - resposta.size()), resposta);
}

TEST_F(LogPeloIni, DesligadoComOutroValor) {
  Grava(kIni, "GeraArqLog = 0\r\nNomeArqLog = satqelmo_ini.log\r\n");
  dll.AbreSerialSAT(PortaSat(), 0, 0, 0, 0);
  EXPECT_EQ(CampoResposta(dll.ConsultarSAT(1), 1), "08000");
  EXPECT_EQ(GetFileAttributesA(kArquivoLog), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
