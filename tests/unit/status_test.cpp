// The error record, the status message that replies compose, and the query
// exports' own handling of it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/padrao_comando.h"
#include "nucleo_teste.h"
#include "satqelmo.h"
#include "state/buffer_retorno.h"
#include "state/status_erro.h"

namespace {

class StatusTeste : public NucleoTeste {
 protected:
  // Builds the text up to the first zero byte, so a cleared message compares equal to "".
  std::string Mensagem() { return StatusErro.mensagem; }
};

TEST_F(StatusTeste, VarreduraPadrao) {
  // With a capacity of 28, 27 characters and their terminator just fit, while 28 do not; the last
  // case lets the 28 through by raising the capacity to 280.
  const std::string c27(27, 'c'), c28(28, 'c');
  struct Caso {
    std::string resposta;
    std::size_t capacidade;
    std::string mensagem;
  };
  // The code comes from the second field and the text from the third, which may end at a | or at
  // the end of the reply. An empty first field, code or text leaves the message empty.
  const Caso casos[] = {
      {"000007|ABC|Texto da resposta|x", 28, "Codigo: ABC.\nTexto da resposta"},
      {"000007|ABC|Texto|", 28, "Codigo: ABC.\nTexto"},
      {"000007|ABC|Texto", 28, "Codigo: ABC.\nTexto"},
      {"000007|ABC||", 28, ""},
      {"000007||Texto|", 28, ""},
      {"sem separador", 28, ""},
      {"|ABC|Texto|", 28, ""},
      {"000007|ABC", 28, ""},
      {"000007|" + c27 + "|m|", 28, "Codigo: " + c27 + ".\nm"},
      {"000007|" + c28 + "|m|", 28, ""},
      {"000007|" + c28 + "|m|", 280, "Codigo: " + c28 + ".\nm"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.resposta);
    std::strcpy(BufferRetorno, c.resposta.c_str());
    // Each case starts from code 0, because the scan leaves the message alone after a failure, as
    // the next test shows.
    DefineStatus(0, nullptr);
    PosProcessamentoPadrao(c.capacidade);
    EXPECT_EQ(StatusErro.codigo, 0);
    EXPECT_EQ(Mensagem(), c.mensagem);
  }
}

TEST_F(StatusTeste, VarreduraNaoRodaDepoisDeFalhaDeTransporte) {
  std::strcpy(BufferRetorno, "000007|9999|Timeout|");
  DefineStatus(32768, "Timeout");
  PosProcessamentoPadrao(28);
  EXPECT_EQ(StatusErro.codigo, 32768);
  EXPECT_EQ(Mensagem(), "Timeout");
}

// The prefix "Codigo: ABC.\n" takes 13 bytes, so 786 of the 2000 m's remain and byte 799 holds the
// terminator.
TEST_F(StatusTeste, MensagemLongaECortadaEm799) {
  std::string longa(2000, 'm');
  std::strcpy(BufferRetorno, ("000007|ABC|" + longa + "|").c_str());
  StatusErro.codigo = 0;
  PosProcessamentoPadrao(28);
  EXPECT_EQ(Mensagem(), ("Codigo: ABC.\n" + longa).substr(0, 799));
  EXPECT_EQ(StatusErro.mensagem[799], '\0');
}

// A reply of 799 bytes fills the message area with its terminator. At 800 the message stays empty
// instead of being cut, unlike the scan's.
TEST_F(StatusTeste, ConsultarSATCopiaARespostaQueCabe) {
  AbreSerialSAT(3, 0, 0, 0, 0);
  for (std::size_t n : {799u, 800u}) {
    SCOPED_TRACE(n);
    std::string resposta = "000001|" + std::string(n - 7, 'r');
    Responde(resposta);
    EXPECT_EQ(std::string(ConsultarSAT(1)), resposta);
    EXPECT_EQ(Mensagem(), n == 799 ? resposta : "");
  }
}

TEST_F(StatusTeste, ConsultarStatusOperacionalNaoComponhaMensagem) {
  AbreSerialSAT(3, 0, 0, 0, 0);
  Responde("000001|10000|Resposta com Sucesso|0000||900004019|");
  ConsultarStatusOperacional(1, "12345678");
  EXPECT_EQ(StatusErro.codigo, 0);
  EXPECT_EQ(Mensagem(), "");
  // A null activation code is an empty one.
  Responde("000001|10001|x|");
  ConsultarStatusOperacional(1, nullptr);
  const std::string& q = r().escritos.back();
  // A written frame has 8 header bytes before the payload and one checksum byte after it, hence
  // size - 9.
  EXPECT_EQ(q.substr(8, q.size() - 9), "000001|ConsultarStatusOperacional|");
}

TEST_F(StatusTeste, TempoEsgotadoVistoPeloCodigoErro) {
  AbreSerialSAT(3, 0, 0, 0, 0);
  const std::string esperado =
      "000007|9999|Timeout na comunica\xe7\xe3o com o equipamento.";
  EXPECT_EQ(std::string(ConsultarStatusOperacional(7, "x")), esperado);
  char destino[900];
  // The 0x5a filler reveals a write past byte 803 and any message byte left unset.
  std::memset(destino, 0x5a, sizeof destino);
  EXPECT_EQ(CodigoErro(destino), destino);
  std::int32_t codigo;
  std::memcpy(&codigo, destino, 4);
  EXPECT_EQ(codigo, 32768);
  EXPECT_STREQ(destino + 4, "Timeout na comunica\xe7\xe3o com o equipamento.");
  // Exactly 804 bytes, all of the message area included.
  for (int i = 4 + 42; i < 804; ++i) ASSERT_EQ(destino[i], '\0') << i;
  EXPECT_EQ(destino[804], 0x5a);
  // Reading it changes nothing.
  char outra[804];
  CodigoErro(outra);
  EXPECT_EQ(std::memcmp(destino, outra, 804), 0);
}

TEST_F(StatusTeste, CodigoErroSemDestino) {
  EXPECT_EQ(CodigoErro(nullptr), nullptr);
}

}  // namespace
