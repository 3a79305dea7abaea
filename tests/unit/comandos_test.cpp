// The administration and test commands: what each sends, how long it waits,
// how its reply reaches StatusErro, and the documents it decodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "alocacoes.h"
#include "encoding/base64.h"
#include "link/estado_porta.h"
#include "link/transacao.h"
#include "nucleo_teste.h"
#include "satqelmo.h"
#include "state/buffer_retorno.h"
#include "state/status_erro.h"

namespace {

using Chamada = std::function<char*()>;

struct Comando {
  const char* nome;
  Chamada chamada;
  std::string requisicao;  // the request text the call must send
  std::int32_t limiteMs;
  // A code fits while it is shorter than this: 28 takes up to 27 characters.
  std::size_t capacidadeCodigo;  // 0: no message composed
};

// Every command of the table with one call each. Session 1, activation
// code "cod".
std::vector<Comando> Comandos() {
  // The session and the session number queried are padded to six digits (42 becomes 000042), the
  // last number of AtivarSAT to two (5 becomes 05). TrocarCodigoDeAtivacao goes out under a name
  // ending in SAT, which the function's own name lacks.
  return {
      {"AssociarAssinatura",
       [] { return AssociarAssinatura(1, "cod", "1111|2222", "assin"); },
       "000001|AssociarAssinatura|cod|1111|2222|assin", 900000, 28},
      {"AtivarSAT", [] { return AtivarSAT(1, 1, "cod", "61099008000141", 5); },
       "000001|AtivarSAT|1|cod|61099008000141|05", 300000, 28},
      {"AtualizarSoftwareSAT", [] { return AtualizarSoftwareSAT(1, "cod"); },
       "000001|AtualizarSoftwareSAT|cod", 1800000, 28},
      {"BloquearSAT", [] { return BloquearSAT(1, "cod"); },
       "000001|BloquearSAT|cod", 300000, 280},
      {"CancelarUltimaVenda",
       [] { return CancelarUltimaVenda(1, "cod", "CFe35", "<CFeCanc/>"); },
       "000001|CancelarUltimaVenda|cod|CFe35|<CFeCanc/>", 10000, 280},
      {"ComunicarCertificadoICPBRASIL",
       [] { return ComunicarCertificadoICPBRASIL(1, "cod", "CERT"); },
       "000001|ComunicarCertificadoICPBRASIL|cod|CERT", 300000, 280},
      {"ConfigurarInterfaceDeRede",
       [] { return ConfigurarInterfaceDeRede(1, "cod", "<config/>"); },
       "000001|ConfigurarInterfaceDeRede|cod|<config/>", 20000, 280},
      {"ConsultarNumeroSessao",
       [] { return ConsultarNumeroSessao(1, "cod", 42); },
       "000001|ConsultarNumeroSessao|cod|000042", 20000, 0},
      {"DesbloquearSAT", [] { return DesbloquearSAT(1, "cod"); },
       "000001|DesbloquearSAT|cod", 20000, 280},
      {"ExtrairLogs", [] { return ExtrairLogs(1, "cod"); },
       "000001|ExtrairLogs|cod", 20000, 280},
      {"TesteFimAFim", [] { return TesteFimAFim(1, "cod", "<CFe/>"); },
       "000001|TesteFimAFim|cod|<CFe/>", 20000, 28},
      {"TrocarCodigoDeAtivacao",
       [] { return TrocarCodigoDeAtivacao(1, "cod", 2, "novo", "conf"); },
       "000001|TrocarCodigoDeAtivacaoSAT|cod|2|novo|conf", 120000, 28},
      {"ConsultarUltimaSessaoFiscal",
       [] { return ConsultarUltimaSessaoFiscal(1, "cod"); },
       "000001|ConsultarUltimaSessaoFiscal|cod", 20000, 280},
  };
}

class ComandosTeste : public NucleoTeste {
 protected:
  void SetUp() override {
    NucleoTeste::SetUp();
    AbreSerialSAT(3, 0, 0, 0, 0);
  }
  // The payload of the last frame written.
  std::string Requisicao() {
    // A frame carries 8 bytes ahead of the payload and 1 behind it, 9 in all. At least one frame
    // must have been written, as back() on an empty list is undefined.
    const std::string& q = r().escritos.back();
    return q.substr(8, q.size() - 9);
  }
  std::string Mensagem() { return StatusErro.mensagem; }
  std::string Decodificado() {
    return reinterpret_cast<const char*>(Base64ToAscii());
  }
};

TEST_F(ComandosTeste, CadaComandoEnviaSeuTextoERetornaBufferRetorno) {
  for (const Comando& c : Comandos()) {
    SCOPED_TRACE(c.nome);
    Responde("000001|ok");
    // Compares addresses, not text: the call must return BufferRetorno itself. The text is checked
    // two lines down.
    EXPECT_EQ(c.chamada(), BufferRetorno);
    EXPECT_EQ(Requisicao(), c.requisicao);
    EXPECT_STREQ(BufferRetorno, "000001|ok");
  }
}

TEST_F(ComandosTeste, ParametrosComoOHostOsDa) {
  struct Caso {
    const char* nome;
    Chamada chamada;
    std::string requisicao;
  };
  // Numbers are padded but not cut: -5 takes six characters with its sign, -00005, and 1234567
  // keeps its seven digits. INT32_MIN needs eleven characters. A null text counts as an empty
  // field and its '|' stays, so the fields keep their places.
  const Caso casos[] = {
      // Integers of any size fit the parameter text.
      {"AtivarSAT extremos",
       [] { return AtivarSAT(1, INT32_MIN, "c", "x", INT32_MAX); },
       "000001|AtivarSAT|-2147483648|c|x|2147483647"},
      {"AtivarSAT dois digitos", [] { return AtivarSAT(1, 12, "c", "x", 35); },
       "000001|AtivarSAT|12|c|x|35"},
      {"sessao negativa", [] { return ConsultarNumeroSessao(1, "c", -5); },
       "000001|ConsultarNumeroSessao|c|-00005"},
      {"sessao longa", [] { return ConsultarNumeroSessao(1, "c", 1234567); },
       "000001|ConsultarNumeroSessao|c|1234567"},
      {"codigo vazio", [] { return ExtrairLogs(1, ""); },
       "000001|ExtrairLogs|"},
      {"textos nulos",
       [] { return CancelarUltimaVenda(1, nullptr, nullptr, nullptr); },
       "000001|CancelarUltimaVenda|||"},
      {"opcao 1", [] { return TrocarCodigoDeAtivacao(1, "a", 1, "b", "b"); },
       "000001|TrocarCodigoDeAtivacaoSAT|a|1|b|b"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Responde("000001|ok");
    c.chamada();
    EXPECT_EQ(Requisicao(), c.requisicao);
  }
}

TEST_F(ComandosTeste, CadaComandoEsperaSeuLimite) {
  for (const Comando& c : Comandos()) {
    SCOPED_TRACE(c.nome);
    FechaPorta();
    const std::int64_t inicio = r().relogioMs;
    c.chamada();  // a silent device
    const std::int64_t passado = r().relogioMs - inicio;
    EXPECT_EQ(StatusErro.codigo, 32768);
    // The limit counts in whole seconds from a whole second.
    EXPECT_GT(passado, c.limiteMs - 1000);
    // For a limit of 10000 ms the call may take from 9001 to 10200 ms on this clock.
    EXPECT_LE(passado, c.limiteMs + 200);
  }
}

TEST_F(ComandosTeste, CapacidadeDoCodigo) {
  for (const Comando& c : Comandos()) {
    if (c.capacidadeCodigo == 0) continue;
    SCOPED_TRACE(c.nome);
    const std::string nome = c.nome;
    // Four fields, so that the cancellation layout (2nd and 4th) reads too.
    const bool quarto = nome == "CancelarUltimaVenda";
    // The cancellation takes its message from the fourth field, so a t fills the third; the other
    // replies in this test have the message in the third.
    const std::string texto = quarto ? "t|m" : "m";
    // The last length that fits, the first that does not, and 279. For a capacity of 28 these are
    // 27, 28 and 279, the last of which would pass if the command used the larger capacity; for
    // 280 it repeats the first.
    for (std::size_t n :
         {c.capacidadeCodigo - 1, c.capacidadeCodigo, std::size_t{279}}) {
      SCOPED_TRACE(n);
      // A code starting "07" reads the last session's reply as a
      // cancellation; with "9" it reads as the standard layout.
      const std::string codigo =
          (nome == "ConsultarUltimaSessaoFiscal" ? "9" : "") +
          std::string(n - (nome == "ConsultarUltimaSessaoFiscal"), '1');
      Responde("000001|" + codigo + "|" + texto + "|");
      c.chamada();
      const bool cabe = n < c.capacidadeCodigo;
      // A code that does not fit leaves the message empty; it is not shortened.
      EXPECT_EQ(Mensagem(), cabe ? "Codigo: " + codigo + ".\nm" : "");
    }
  }
}

TEST_F(ComandosTeste, RequisicaoGrandeDemaisRecusadaAntesDeMontada) {
  struct Caso {
    const char* nome;
    std::function<char*(const char*)> chamada;
    std::string resto;  // the request without the text
  };
  const Caso casos[] = {
      {"ComunicarCertificadoICPBRASIL",
       [](const char* t) { return ComunicarCertificadoICPBRASIL(1, "cod", t); },
       "000001|ComunicarCertificadoICPBRASIL|cod|"},
      {"AssociarAssinatura",
       [](const char* t) { return AssociarAssinatura(1, "cod", t, "as"); },
       "000001|AssociarAssinatura|cod||as"},
      {"TrocarCodigoDeAtivacao",
       [](const char* t) { return TrocarCodigoDeAtivacao(-5, "c", 1, t, "x"); },
       "-00005|TrocarCodigoDeAtivacaoSAT|c|1||x"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Fills the request up to the exact maximum. resto is the request with this text empty, 33
    // characters for AssociarAssinatura, so there the text is the maximum less 33.
    std::string texto(kMaximoPayloadRequisicao - c.resto.size(), 't');
    // The largest request that fits goes out whole.
    Responde(c.resto.substr(0, 6) + "|10000|ok|");
    c.chamada(texto.c_str());
    ASSERT_EQ(Requisicao().size(), kMaximoPayloadRequisicao);
    EXPECT_EQ(StatusErro.codigo, kCodigoSucesso);

    // One byte more is refused before the text is copied, and nothing is
    // sent.
    texto += 't';
    const std::size_t escritos = r().escritos.size();
    const std::uint8_t sequencia = EstadoPorta.SequenciaQuadro;
    // A copy of the text would need a block at least as large as the text. Half its size leaves
    // room for small allocations and still catches a copy.
    EXPECT_LT(MaiorAlocacaoDurante([&] { c.chamada(texto.c_str()); }),
              texto.size() / 2);
    EXPECT_EQ(r().escritos.size(), escritos);
    EXPECT_EQ(EstadoPorta.SequenciaQuadro, sequencia);
    // The refusal reports the port failure code, yet the port stays open and no frame number is
    // used up, so the next command goes on from the same state.
    EXPECT_EQ(EstadoPorta.PortaAberta, 1);
    EXPECT_EQ(StatusErro.codigo, kCodigoFalhaPorta);
    EXPECT_EQ(Mensagem(), kMensagemRequisicaoGrande);
    EXPECT_EQ(std::string(BufferRetorno),
              c.resto.substr(0, 6) + "|9999|" + kMensagemRequisicaoGrande);
  }
}

TEST_F(ComandosTeste, ConsultarNumeroSessaoNaoCompoeMensagem) {
  Responde("000001|11000|Sessao|0000|");
  ConsultarNumeroSessao(1, "c", 7);
  EXPECT_EQ(StatusErro.codigo, 0);
  EXPECT_EQ(Mensagem(), "");
}

TEST_F(ComandosTeste, FalhaDeTransporteMantemAMensagemDoTransporte) {
  // Standard commands keep the transport's message; the two document
  // commands scan the error reply too, and only the log extraction reads
  // both of its fields there.
  const std::string tempo = kMensagemTempoEsgotado;
  for (const Comando& c : Comandos()) {
    SCOPED_TRACE(c.nome);
    // Eight marks with a zero behind them: they read back as "xxxxxxxx" if the command leaves the
    // buffer alone and as "" if it clears it.
    std::memset(BufferDecodificado(), 'x', 8);
    // No reply was prepared, so the call runs into its time limit, and BufferRetorno gets an error
    // reply made of the session, 9999 and the message.
    c.chamada();
    EXPECT_EQ(StatusErro.codigo, 32768);
    EXPECT_EQ(std::string(BufferRetorno), "000001|9999|" + tempo);
    const std::string nome = c.nome;
    // The error reply has three fields. ExtrairLogs reads the second and third and composes them
    // anew; the cancellation looks for its text in the fourth, finds none and leaves the
    // transport's message standing.
    EXPECT_EQ(Mensagem(),
              nome == "ExtrairLogs" ? "Codigo: 9999.\n" + tempo : tempo);
    // The document commands clear the decoded document; the others leave
    // it alone.
    const bool documento = nome == "CancelarUltimaVenda" ||
                           nome == "ExtrairLogs" ||
                           nome == "ConsultarUltimaSessaoFiscal";
    EXPECT_EQ(Decodificado(), documento ? "" : "xxxxxxxx");
  }
}

TEST_F(ComandosTeste, Cancelamento) {
  const std::string doc = "<CFeCanc><chCanc>CFe35</chCanc></CFeCanc>";
  const std::string b64 = Base64(doc);
  struct Caso {
    const char* nome;
    std::int32_t sessao;
    std::string resposta, mensagem, documento;
  };
  // The document is decoded when the reply contains 7000, be it as part of session 007000 or of
  // code 17000, and six '|' stand before the document. With 07007 and session 1 it stays
  // undecoded. The message is judged apart from this: the third field must hold 1 to 99
  // characters, so an empty one or one of 100 gives no message, though with the empty one the
  // document is still decoded.
  const Caso casos[] = {
      {"sucesso, documento sozinho", 1,
       "000001|07000|0000|Cupom cancelado|||" + b64 +
           "|20261223101500|CFe35111|10.50|123|QRsig",
       "Codigo: 07000.\nCupom cancelado", doc},
      {"sem 7000 em parte alguma", 1, "000001|07007|0000|Recusado|||" + b64,
       "Codigo: 07007.\nRecusado", ""},
      {"7000 so no numero de sessao", 7000,
       "007000|07007|0000|Recusado|||" + b64, "Codigo: 07007.\nRecusado", doc},
      {"7000 dentro de um numero maior", 1, "000001|17000|0000|x|||" + b64,
       "Codigo: 17000.\nx", doc},
      {"menos de seis |", 1, "000001|07000|0000|m|" + b64, "Codigo: 07000.\nm",
       ""},
      {"terceiro campo vazio", 1, "000001|07000||m|||" + b64, "", doc},
      {"terceiro campo de 100", 1,
       "000001|07001|" + std::string(100, 't') + "|m|||", "", ""},
      {"terceiro campo de 99", 1,
       "000001|07001|" + std::string(99, 't') + "|m|||", "Codigo: 07001.\nm",
       ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    std::memset(BufferDecodificado(), 'x', 8);
    Responde(c.resposta);
    EXPECT_EQ(std::string(CancelarUltimaVenda(c.sessao, "c", "k", "d")),
              c.resposta);
    EXPECT_EQ(Mensagem(), c.mensagem);
    EXPECT_EQ(Decodificado(), c.documento);
  }
}

TEST_F(ComandosTeste, ExtracaoDeLog) {
  const std::string log = "23/12/2026 10:00:00 ConsultarSAT\n";
  const std::string b64 = Base64(log);
  struct Caso {
    const char* nome;
    std::string resposta, mensagem, documento;
  };
  // Here the document follows the fifth '|' and ends at the next one, so QUJD, which would decode
  // to ABC, stays out. The third row has just three '|' and the fourth no 15000; both leave the
  // document empty, the fourth although its log is there.
  const Caso casos[] = {
      {"sucesso", "000001|15000|Transferencia completa|0000||" + b64,
       "Codigo: 15000.\nTransferencia completa", log},
      {"campos depois do log nao entram",
       "000001|15000|ok|0000||" + b64 + "|QUJD", "Codigo: 15000.\nok", log},
      {"menos de cinco |", "000001|15000|ok|" + b64, "Codigo: 15000.\nok", ""},
      {"sem 15000", "000001|15001|Codigo invalido|0000||" + b64,
       "Codigo: 15001.\nCodigo invalido", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    std::memset(BufferDecodificado(), 'x', 8);
    Responde(c.resposta);
    ExtrairLogs(1, "c");
    EXPECT_EQ(Mensagem(), c.mensagem);
    EXPECT_EQ(Decodificado(), c.documento);
  }
}

TEST_F(ComandosTeste, UltimaSessaoFiscalSegueOLeiauteDaResposta) {
  const std::string cfe = "<CFe><infCFe/></CFe>";
  const std::string b64 = Base64(cfe);
  const std::string cauda = "|20261223101500|CFe35111|10.50||QRsig";
  struct Caso {
    const char* nome;
    std::string resposta, mensagem, documento;
  };
  // Sales and cancellations carry their message in the fourth field, after 0000, while 19003 has
  // it in the third, so the layout must be chosen from the reply. The document ends at the '|'
  // that opens cauda.
  const Caso casos[] = {
      {"venda", "000001|06000|0000|Emitido|||" + b64 + cauda,
       "Codigo: 06000.\nEmitido", cfe},
      {"cancelamento", "000001|07000|0000|Cancelado|||" + b64 + cauda,
       "Codigo: 07000.\nCancelado", cfe},
      {"venda recusada", "000001|06001|0000|Codigo invalido|||",
       "Codigo: 06001.\nCodigo invalido", ""},
      {"nenhuma sessao", "000001|19003|Nao existe sessao fiscal|0000|",
       "Codigo: 19003.\nNao existe sessao fiscal", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Stale content, so that an empty document in the last two cases shows that the command
    // cleared the buffer.
    std::memset(BufferDecodificado(), 'x', 8);
    Responde(c.resposta);
    EXPECT_EQ(std::string(ConsultarUltimaSessaoFiscal(1, "c")), c.resposta);
    EXPECT_EQ(Mensagem(), c.mensagem);
    EXPECT_EQ(Decodificado(), c.documento);
  }
}

TEST_F(ComandosTeste, SegredosNuncaNoLogNemNoRastro) {
  LigaLog();
  Responde("000001|18000|ok|0000|");
  TrocarCodigoDeAtivacao(1, "atual-1", 1, "novo-2", "conf-3");
  Responde("000001|04000|ok|0000||CSR");
  AtivarSAT(1, 1, "ativa-4", "61099008000141", 35);
  const auto log = Log();
  ASSERT_GE(log.size(), 2u);
  // A secret that is not empty becomes eight asterisks, atual-1 with its seven characters as well
  // as novo-2 with six, so the log does not tell its length. The option and the CNPJ stay
  // readable.
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "000001|TrocarCodigoDeAtivacaoSAT|********|1|********|"
                      "********"),
            log.end());
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "000001|AtivarSAT|1|********|61099008000141|35"),
            log.end());
  // The file and the trace are searched whole, since a secret might stand outside the two lines
  // matched above.
  const std::string tudo = LeArquivo(diretorio_ + "/log.txt") + r().rastro;
  for (const char* s : {"atual-1", "novo-2", "conf-3", "ativa-4"})
    EXPECT_EQ(tudo.find(s), std::string::npos) << s;
  // The wire carries them unchanged.
  EXPECT_EQ(Requisicao(), "000001|AtivarSAT|1|ativa-4|61099008000141|35");
}

TEST_F(ComandosTeste, CodigoVazioApareceVazioNoLog) {
  LigaLog();
  Responde("000001|18001|Codigo invalido|0000|");
  TrocarCodigoDeAtivacao(1, "", 1, "novo", "");
  Responde("000001|10001|Codigo invalido|0000|");
  ConsultarStatusOperacional(2, "");
  const auto log = Log();
  // The first and last codes are empty and get no asterisks, so the log shows which ones the host
  // left empty; novo between them is masked.
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "000001|TrocarCodigoDeAtivacaoSAT||1|********|"),
            log.end());
  EXPECT_NE(
      std::find(log.begin(), log.end(), "000002|ConsultarStatusOperacional|"),
      log.end());
}

TEST_F(ComandosTeste, ORegistroDaRespostaVemDepoisDoPassoDeDocumento) {
  LigaLog();
  Responde("000001|15000|ok|0000||QUJD");
  ExtrairLogs(1, "c");
  const auto log = Log();
  ASSERT_FALSE(log.empty());
  // The reply is the last line, so whatever the document step logs must stand before it.
  EXPECT_EQ(log.back(), "000001|15000|ok|0000||QUJD");
  EXPECT_EQ(Decodificado(), "ABC");
}

}  // namespace
