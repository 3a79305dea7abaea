// The automatic search: with no port named, the library finds the SAT's COM
// port in the device tree (SetupDi over the "PORTS" class, the USB scan with
// CM_Get_Device_IDA, the device key's "PortName").
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ambiente.h"
#include "biblioteca.h"
#include "registro_log.h"

namespace {

constexpr char kPrefixoSat[] = "USB\\VID_0525&PID_A4A7\\";
constexpr char kRevisaoSat[] = "USB\\VID_0525&PID_A4A7&REV_2499";
constexpr char kFalhaPorta[] = "Erro ao tentar abrir a porta de comunicacao!!";

// The log through ArquivoLog, in a file of its own in the current directory.
class Busca : public TesteDllNova {
 protected:
  void LigaLog(const char* nome) {
    arquivo = nome;
    DeleteFileA(nome);
    dll.ArquivoLog(nome);
  }
  std::vector<std::string> Entradas() {
    std::vector<std::string> textos;
    EXPECT_TRUE(SeparaEntradas(LeArquivo(arquivo), textos));
    return textos;
  }
  void TearDown() override {
    TesteDll::TearDown();
    DeleteFileA(arquivo.c_str());
  }
  std::string arquivo;
};

class BuscaAutomatica : public Busca {
 protected:
  void SetUp() override {
    ASSERT_EQ(ArvoreDispositivos(), "sat")
        << "tests/win32/run writes the device tree of this suite";
    Busca::SetUp();
  }
};

class BuscaOutraRevisao : public Busca {
 protected:
  void SetUp() override {
    ASSERT_EQ(ArvoreDispositivos(), "revisao")
        << "tests/win32/run writes the device tree of this suite";
    Busca::SetUp();
  }
};

TEST_F(BuscaAutomatica, AchaOSatPelaArvoreDeDispositivos) {
  LigaLog("busca.log");
  std::string resposta = dll.ConsultarStatusOperacional(3, "12345678");
  EXPECT_EQ(CampoResposta(resposta, 1), "10000") << resposta;
  EXPECT_EQ(CampoResposta(resposta, 5), SerieSatArvore());

  const std::string instancia = kPrefixoSat + SerieSatArvore();
  const std::string caminho = "\\\\.\\" + PortaSatArvore();
  EXPECT_TRUE(
      ContemNaOrdem(Entradas(), {instancia, kRevisaoSat, "getFirts\r\n",
                                 kRevisaoSat, "porta: ", caminho, "\r\r\n"}));

  // The name found stays after a close: the next command reopens it without
  // searching again.
  EXPECT_NE(dll.CloseSerial(), 0);
  DeleteFileA(arquivo.c_str());
  resposta = dll.ConsultarSAT(4);
  EXPECT_EQ(CampoResposta(resposta, 1), "08000") << resposta;
  std::vector<std::string> segunda = Entradas();
  EXPECT_TRUE(ContemNaOrdem(segunda, {"porta: ", caminho}));
  EXPECT_FALSE(ContemNaOrdem(segunda, {"getFirts\r\n"}));
}

TEST_F(BuscaOutraRevisao, SatDeOutraRevisaoListadoAntesParaABusca) {
  LigaLog("revisao.log");
  EXPECT_EQ(std::string(dll.ConsultarSAT(4)),
            std::string("000004|9999|") + kFalhaPorta);
  RegistroStatus status = LeStatus(dll);
  EXPECT_EQ(status.codigo, 1);
  EXPECT_EQ(status.mensagem, kFalhaPorta);

  std::vector<std::string> entradas = Entradas();
  EXPECT_TRUE(ContemNaOrdem(
      entradas,
      {"getFirts\r\n", "USB\\VID_0525&PID_A4A7&REV_2498",
       "VANTIX n\xe3o encontrou um SAT QELMO no barramento USB...!\r\n"}));
  // The search ended there: no port was opened.
  EXPECT_FALSE(ContemNaOrdem(entradas, {"porta: "}));
}

}  // namespace
