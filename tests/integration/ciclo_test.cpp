// A SAT's whole administrative life through the real library and a
// simulated device, every reply checked as a host counts its fields.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ambiente.h"
#include "cancelamento_exemplo.h"
#include "certificado_teste.h"
#include "venda_exemplo.h"

namespace {

// The signAC this test associates the device with (Base64, as a device
// requires), and a sale and a cancellation for that device: its CNPJ and
// signAC, not the development kit's.
constexpr char kSignACNovo[] = "U0dSLVNBVCBhc3NpbmF0dXJh";

// The CNPJ here must equal the one passed to AtivarSAT below, and kSignACNovo the one passed to
// AssociarAssinatura; change them together.
std::string VendaNova(int itens) {
  return VendaExemplo(itens, "", "61099008000141", kSignACNovo);
}

std::string CancelamentoNovo(const std::string& chave) {
  return CancelamentoExemplo(chave, kSignACNovo);
}

// The reply's fields, after checking their count and result code.
std::vector<std::string> Resposta(const char* resposta, std::size_t contagem,
                                  const std::string& codigo) {
  const std::vector<std::string> campos = CamposResposta(resposta);
  EXPECT_EQ(campos.size(), contagem) << resposta;
  EXPECT_GE(campos.size(), 2u) << resposta;
  // The expectations above do not stop the test, hence this check before field 1 is read.
  if (campos.size() >= 2) {
    EXPECT_EQ(campos[1], codigo) << resposta;
  }
  return campos;
}

// The status must show these values later: tipoLan in field 6, lanIP in 7, lanMask in 9 and lanGW
// in 10, counted from zero.
constexpr char kRede[] =
    "<?xml version=\"1.0\"?><config><tipoInter>ETHE</tipoInter>"
    "<tipoLan>IPFIX</tipoLan><lanIP>10.1.2.3</lanIP><lanMask>255.255.0.0"
    "</lanMask><lanGW>10.1.0.1</lanGW><lanDNS1>1.1.1.1</lanDNS1><lanDNS2>"
    "9.9.9.9</lanDNS2></config>";

class CicloTeste : public Ambiente {};

// One device goes through all the steps, and each relies on the state the earlier ones left:
// activated, associated, sold, cancelled, blocked, unblocked, and at last under a new code. Moving
// or adding a step can change the replies expected after it.
TEST_F(CicloTeste, DaAtivacaoAoCancelamentoETrocaDeCodigo) {
  satsim::ConfiguracaoSimulador config;
  config.dispositivo.estado = satsim::EstadoDispositivo::naoAtivado;
  config.dispositivo.numeroSerie = "900004019";
  Inicia("COM3", config);
  // Port number 3 opens the device linked as COM3.
  lib_.AbreSerialSAT(3, 0, 0, 0, 0);
  const char* codigo = "ativa-1234";
  const char* cnpj = "61099008000141";
  // Incremented before each use, so the first command is session 101 and no two share a number;
  // ConsultarNumeroSessao can then pick out one sale.
  int32_t sessao = 100;

  // A device that is not activated refuses a sale.
  Resposta(lib_.EnviarDadosVenda(++sessao, codigo, VendaNova(1).c_str()), 6,
           "06002");

  auto ativacao =
      Resposta(lib_.AtivarSAT(++sessao, 1, codigo, cnpj, 35), 6, "04000");
  EXPECT_FALSE(ativacao[5].empty());  // the CSR
  // After an activation the error record holds the result code and the reply's message, which is
  // field 2 in this layout.
  EXPECT_EQ(lib_.Mensagem(), "Codigo: 04000.\n" + ativacao[2]);
  // A repeated activation is refused and its reply has one field fewer, without the CSR.
  Resposta(lib_.AtivarSAT(++sessao, 1, codigo, cnpj, 35), 5, "04003");

  // The two literals join into a single argument of 28 digits, two CNPJs of 14 each; the second is
  // the one the device was activated with. A comma between them would shift the arguments.
  Resposta(lib_.AssociarAssinatura(++sessao, codigo,
                                   "16716114000172"
                                   "61099008000141",
                                   kSignACNovo),
           6, "13000");
  Resposta(
      lib_.ComunicarCertificadoICPBRASIL(++sessao, codigo, kCertificadoTeste),
      5, "05000");
  Resposta(lib_.AtualizarSoftwareSAT(++sessao, codigo), 5, "14000");

  // Sell, and find the sale again by its session.
  const int32_t sessaoVenda = ++sessao;
  // The reply is kept whole, because both queries below must return it byte for byte, with the
  // sale's session number and not their own.
  const std::string venda =
      lib_.EnviarDadosVenda(sessaoVenda, codigo, VendaNova(3).c_str());
  auto v = Resposta(venda.c_str(), 12, "06000");
  const std::string cfe = lib_.Base64ToAscii();
  // Stops the test on a short text: size() - 6 would wrap around and substr would throw.
  ASSERT_GE(cfe.size(), 6u);
  EXPECT_EQ(cfe.substr(cfe.size() - 6), "</CFe>");
  const std::string chave = v[8];
  EXPECT_NE(cfe.find("Id=\"" + chave + "\""), std::string::npos);

  EXPECT_EQ(
      std::string(lib_.ConsultarNumeroSessao(++sessao, codigo, sessaoVenda)),
      venda);
  // The stored reply says 06000, but the query that fetched it leaves the message of the error
  // record empty.
  EXPECT_EQ(lib_.Mensagem(), "");
  EXPECT_EQ(std::string(lib_.ConsultarUltimaSessaoFiscal(++sessao, codigo)),
            venda);
  EXPECT_EQ(std::string(lib_.Base64ToAscii()), cfe);

  // Cancel it: the CFeCanc names the sale's key; a second time is refused.
  auto c = Resposta(lib_.CancelarUltimaVenda(++sessao, codigo, chave.c_str(),
                                             CancelamentoNovo(chave).c_str()),
                    12, "07000");
  // In the cancellation layout the message is field 3, one further on than in the activation
  // reply.
  EXPECT_EQ(lib_.Mensagem(), "Codigo: 07000.\n" + c[3]);
  const std::string canc = lib_.Base64ToAscii();
  EXPECT_NE(canc.find("chCanc=\"" + chave + "\""), std::string::npos);
  EXPECT_EQ(canc.substr(canc.size() - 10), "</CFeCanc>");
  // The last fiscal session is now the cancellation.
  Resposta(lib_.ConsultarUltimaSessaoFiscal(++sessao, codigo), 12, "07000");
  EXPECT_EQ(std::string(lib_.Base64ToAscii()), canc);
  Resposta(lib_.CancelarUltimaVenda(++sessao, codigo, chave.c_str(),
                                    CancelamentoNovo(chave).c_str()),
           6, "07002");
  // A refused cancellation brings no document, and Base64ToAscii then gives an empty string, not
  // the document of the command before.
  EXPECT_STREQ(lib_.Base64ToAscii(), "");

  // Blocked, a sale is refused and the status shows it; unblocked, it goes.
  Resposta(lib_.BloquearSAT(++sessao, codigo), 5, "16000");
  auto s =
      Resposta(lib_.ConsultarStatusOperacional(++sessao, codigo), 28, "10000");
  // Field 27 is the last of the 28. The test asks only that it is not "0" while blocked, and that
  // it is "0" again after DesbloquearSAT.
  EXPECT_NE(s[27], "0");
  Resposta(lib_.EnviarDadosVenda(++sessao, codigo, VendaNova(1).c_str()), 6,
           "06006");
  Resposta(lib_.DesbloquearSAT(++sessao, codigo), 5, "17000");
  s = Resposta(lib_.ConsultarStatusOperacional(++sessao, codigo), 28, "10000");
  EXPECT_EQ(s[27], "0");
  Resposta(lib_.EnviarDadosVenda(++sessao, codigo, VendaNova(1).c_str()), 12,
           "06000");

  // The network settings show in the status.
  Resposta(lib_.ConfigurarInterfaceDeRede(++sessao, codigo, kRede), 5, "12000");
  // The serial number in field 5 comes from the configuration at the top of the test, the other
  // values from kRede.
  s = Resposta(lib_.ConsultarStatusOperacional(++sessao, codigo), 28, "10000");
  EXPECT_EQ(s[5], "900004019");
  EXPECT_EQ(s[6], "IPFIX");
  EXPECT_EQ(s[7], "10.1.2.3");
  EXPECT_EQ(s[9], "255.255.0.0");
  EXPECT_EQ(s[10], "10.1.0.1");

  // This command takes a sale document too, but answers in a layout of its own: nine fields
  // instead of the twelve of a completed sale.
  auto t = Resposta(lib_.TesteFimAFim(++sessao, codigo, VendaNova(1).c_str()),
                    9, "09000");
  EXPECT_FALSE(t[5].empty());

  // A new code: the old one is refused from then on.
  const char* novo = "novo-5678";
  // The new code goes in twice, as value and as confirmation; the next test has a row where the
  // two differ.
  Resposta(lib_.TrocarCodigoDeAtivacao(++sessao, codigo, 1, novo, novo), 5,
           "18000");
  // The count depends on the result: a refused status query has 5 fields, an accepted one 28.
  Resposta(lib_.ConsultarStatusOperacional(++sessao, codigo), 5, "10001");
  Resposta(lib_.ConsultarStatusOperacional(++sessao, novo), 28, "10000");

  // The device's log: one line per command it handled.
  auto l = Resposta(lib_.ExtrairLogs(++sessao, novo), 6, "15000");
  const std::string log = lib_.Base64ToAscii();
  EXPECT_NE(log.find("AtivarSAT"), std::string::npos) << log;
  EXPECT_NE(log.find("CancelarUltimaVenda"), std::string::npos);
  // Sessions 101 to 125 make 25 commands, this extraction included, so asking for more than 20
  // lines leaves some room without fixing the exact number.
  EXPECT_GT(std::count(log.begin(), log.end(), '\n'), 20);
  // No secret reached the library's log or trace: the log is off here, and
  // the device's own log names commands, not codes.
  EXPECT_EQ(log.find(codigo), std::string::npos);
  // The device received both codes, the new one in the change itself, so each is searched for.
  EXPECT_EQ(log.find(novo), std::string::npos);
}

// Every row uses session 1 and is judged by its field count and result code alone.
TEST_F(CicloTeste, CodigoErradoERecusasNoLeiauteDeCadaComando) {
  // With the default configuration the device is already activated and its code is 12345678, so
  // rows that pass this code get past the code check and meet a later refusal.
  Inicia("COM3");
  lib_.AbreSerialSAT(3, 0, 0, 0, 0);
  const char* errado = "errado";
  // campos counts the empty field after a final bar: "000001|08000|text|0000|" has five. Refusals
  // have six fields for the sale and cancellation commands and five for the others. A null codigo
  // leaves the result code unchecked.
  struct Caso {
    const char* nome;
    std::function<char*()> chamada;
    std::size_t campos;
    const char* codigo;
  };
  Biblioteca& b = lib_;
  // The rows run in order on the same device, so a new row that succeeds in changing its state
  // would affect those after it.
  const Caso casos[] = {
      // Before any sale or cancellation was tried.
      {"ConsultarUltimaSessaoFiscal sem sessao",
       [&] { return b.ConsultarUltimaSessaoFiscal(1, "12345678"); }, 5,
       "19003"},
      {"ConsultarSAT", [&] { return b.ConsultarSAT(1); }, 5, "08000"},
      {"ConsultarStatusOperacional",
       [&] { return b.ConsultarStatusOperacional(1, errado); }, 5, "10001"},
      {"EnviarDadosVenda",
       [&] { return b.EnviarDadosVenda(1, errado, "<CFe/>"); }, 6, "06001"},
      {"EnviarDadosVenda ilegivel",
       [&] { return b.EnviarDadosVenda(1, "12345678", "nada"); }, 6, "06010"},
      {"CancelarUltimaVenda sem venda",
       [&] { return b.CancelarUltimaVenda(1, "12345678", "CFe1", "<x/>"); }, 6,
       nullptr},
      {"CancelarUltimaVenda",
       [&] { return b.CancelarUltimaVenda(1, errado, "CFe1", "<x/>"); }, 6,
       "07001"},
      {"AtivarSAT ja ativo",
       [&] { return b.AtivarSAT(1, 1, "12345678", "61099008000141", 35); }, 5,
       "04003"},
      {"AssociarAssinatura",
       [&] { return b.AssociarAssinatura(1, errado, "1", "2"); }, 5, "13001"},
      {"ComunicarCertificadoICPBRASIL",
       [&] { return b.ComunicarCertificadoICPBRASIL(1, errado, "c"); }, 5,
       "05001"},
      {"ConfigurarInterfaceDeRede",
       [&] { return b.ConfigurarInterfaceDeRede(1, errado, kRede); }, 5,
       "12001"},
      {"ConfigurarInterfaceDeRede fora do padrao",
       [&] { return b.ConfigurarInterfaceDeRede(1, "12345678", "<x/>"); }, 5,
       "12002"},
      {"ConsultarNumeroSessao",
       [&] { return b.ConsultarNumeroSessao(1, errado, 1); }, 5, "11001"},
      {"ConsultarNumeroSessao desconhecida",
       [&] { return b.ConsultarNumeroSessao(1, "12345678", 424242); }, 5,
       "11003"},
      {"ConsultarUltimaSessaoFiscal",
       [&] { return b.ConsultarUltimaSessaoFiscal(1, errado); }, 5, "19001"},
      {"AtualizarSoftwareSAT",
       [&] { return b.AtualizarSoftwareSAT(1, errado); }, 5, "14001"},
      {"ExtrairLogs", [&] { return b.ExtrairLogs(1, errado); }, 5, "15001"},
      {"BloquearSAT", [&] { return b.BloquearSAT(1, errado); }, 5, "16001"},
      {"DesbloquearSAT", [&] { return b.DesbloquearSAT(1, errado); }, 5,
       "17001"},
      {"DesbloquearSAT nao bloqueado",
       [&] { return b.DesbloquearSAT(1, "12345678"); }, 5, "17002"},
      {"TesteFimAFim", [&] { return b.TesteFimAFim(1, errado, "<CFe/>"); }, 5,
       "09001"},
      {"TrocarCodigoDeAtivacao",
       [&] { return b.TrocarCodigoDeAtivacao(1, errado, 1, "a", "a"); }, 5,
       "18001"},
      {"TrocarCodigoDeAtivacao confirmacao diferente",
       [&] { return b.TrocarCodigoDeAtivacao(1, "12345678", 1, "a", "b"); }, 5,
       nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string resposta = c.chamada();
    // A refusal by the device is still a complete reply, so the library's own error code stays 0;
    // only the reply's field 1 tells of the refusal.
    EXPECT_EQ(lib_.Codigo(), 0);
    const std::vector<std::string> campos = CamposResposta(resposta);
    EXPECT_EQ(campos.size(), c.campos) << resposta;
    if (c.codigo != nullptr && campos.size() > 1) {
      EXPECT_EQ(campos[1], c.codigo) << resposta;
    }
  }
}

}  // namespace
