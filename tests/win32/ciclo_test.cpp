// A SAT's administrative life through the DLL: activation to cancellation,
// blocking and a new activation code, every reply counted as a host does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ambiente.h"
#include "biblioteca.h"
#include "cancelamento_exemplo.h"
#include "venda_exemplo.h"

namespace {

// The signAC this test associates the device with (Base64, as a device
// requires), and a sale and a cancellation for that device: its CNPJ and
// signAC, not the development kit's.
constexpr char kSignACNovo[] = "U0dSLVNBVCBhc3NpbmF0dXJh";

std::string VendaNova(int itens) {
  return VendaExemplo(itens, "", "61099008000141", kSignACNovo);
}

std::string CancelamentoNovo(const std::string& chave) {
  return CancelamentoExemplo(chave, kSignACNovo);
}

using Ciclo = TesteDll;

// The reply's fields, after checking their count and result code.
std::vector<std::string> Resposta(const char* resposta, std::size_t contagem,
                                  const std::string& codigo) {
  std::vector<std::string> campos = CamposResposta(resposta);
  EXPECT_EQ(campos.size(), contagem) << resposta;
  EXPECT_EQ(CampoResposta(resposta, 1), codigo) << resposta;
  return campos;
}

TEST_F(Ciclo, DaAtivacaoAoCancelamentoETrocaDeCodigo) {
  dll.AbreSerialSAT(AmbienteNumero("SATQELMO_TESTE_PORTA_NOVO", 5), 0, 0, 0, 0);
  const char* codigo = "ativa-1234";
  std::int32_t s = 200;

  Resposta(dll.AtivarSAT(++s, 1, codigo, "61099008000141", 35), 6, "04000");
  Resposta(dll.AssociarAssinatura(++s, codigo, "1671611400017261099008000141",
                                  kSignACNovo),
           6, "13000");

  const std::int32_t sessaoVenda = ++s;
  const std::string venda =
      dll.EnviarDadosVenda(sessaoVenda, codigo, VendaNova(5).c_str());
  const auto v = Resposta(venda.c_str(), 12, "06000");
  const std::string chave = v[8];
  const std::string cfe = dll.Base64ToAscii();
  EXPECT_NE(cfe.find("Id=\"" + chave + "\""), std::string::npos);
  EXPECT_EQ(std::string(dll.ConsultarNumeroSessao(++s, codigo, sessaoVenda)),
            venda);

  const std::string cancelamento = CancelamentoNovo(chave);
  const auto c = Resposta(
      dll.CancelarUltimaVenda(++s, codigo, chave.c_str(), cancelamento.c_str()),
      12, "07000");
  EXPECT_EQ(LeStatus(dll).mensagem, "Codigo: 07000.\n" + c[3]);
  const std::string canc = dll.Base64ToAscii();
  EXPECT_NE(canc.find("chCanc=\"" + chave + "\""), std::string::npos);
  EXPECT_EQ(canc.substr(canc.size() - 10), "</CFeCanc>");
  Resposta(dll.ConsultarUltimaSessaoFiscal(++s, codigo), 12, "07000");
  EXPECT_EQ(std::string(dll.Base64ToAscii()), canc);

  Resposta(dll.BloquearSAT(++s, codigo), 5, "16000");
  Resposta(dll.EnviarDadosVenda(++s, codigo, VendaNova(1).c_str()), 6, "06006");
  Resposta(dll.DesbloquearSAT(++s, codigo), 5, "17000");

  const char* novo = "novo-5678";
  Resposta(dll.TrocarCodigoDeAtivacao(++s, codigo, 1, novo, novo), 5, "18000");
  Resposta(dll.ConsultarStatusOperacional(++s, codigo), 5, "10001");
  Resposta(dll.ConsultarStatusOperacional(++s, novo), 28, "10000");
  Resposta(dll.EnviarDadosVenda(++s, novo, VendaNova(1).c_str()), 12, "06000");

  Resposta(dll.ExtrairLogs(++s, novo), 6, "15000");
  const std::string log = dll.Base64ToAscii();
  EXPECT_NE(log.find("TrocarCodigoDeAtivacao"), std::string::npos) << log;
  EXPECT_EQ(log.find(novo), std::string::npos);
}

}  // namespace
