// A reply is paired with its request by the session number in its first
// field, and found behind whatever came before it on the line.
#include "link/pareamento.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "encoding/base64.h"
#include "link/escrita_fiscal.h"
#include "link/estado_porta.h"
#include "link/transacao.h"
#include "nucleo_teste.h"
#include "satqelmo.h"
#include "state/buffer_retorno.h"
#include "state/status_erro.h"
#include "venda_exemplo.h"

namespace {

using namespace std::string_literals;

const std::string kCfe =
    "<CFe><infCFe Id=\"CFe35161208723218000186599000000100000011234567\">"
    "autorizado</infCFe></CFe>";

// A successful sale's reply as the device sends it: six fields, then the
// 4 length bytes and the zlib stream of the rest.
std::string VendaNaLinha(const std::string& sessao) {
  const std::string resto =
      Base64(kCfe) +
      "|20161204101500|CFe35161208723218000186599000000100000011"
      "234567|10.50||QRsig==";
  const std::string stream = Comprime(resto);
  return sessao +
         "|06000|0000|Emitido com sucesso + conte\xfa"
         "do notas.|||" +
         U32(static_cast<std::uint32_t>(stream.size())) + stream;
}

// The same sale as the device stores it and sends it again: plain text.
std::string VendaGuardada(const std::string& sessao) {
  return sessao +
         "|06000|0000|Emitido com sucesso + conte\xfa"
         "do notas.|||" +
         Base64(kCfe) +
         "|20161204101500|CFe35161208723218000186599000000100000011234567|"
         "10.50||QRsig==";
}

const std::string kOperacao = "|08000|SAT em Opera\xe7\xe3o|0000|";

TEST(SessaoDaResposta, SoUmDecimalInteiroComSinalQueCabeEm32Bits) {
  struct Caso {
    const char* texto;
    std::optional<std::int32_t> sessao;
  };
  const Caso casos[] = {
      {"000205|10000|ok", 205},
      {"-00005|9999|x", -5},
      {"000205", 205},
      // At most 11 characters: "%06d" of any 32-bit number.
      {"0000000205|x", 205},
      {"-0000000005|x", -5},
      {"00000000205|x", 205},
      {"000000000205|x", std::nullopt},
      {"00000000000804|x", std::nullopt},
      {"0000000000000000205|x", std::nullopt},
      {"2147483647|x", 2147483647},
      {"-2147483648|x", INT32_MIN},
      {"2147483648|x", std::nullopt},
      {"-2147483649|x", std::nullopt},
      {"99999999999999999999|x", std::nullopt},
      {"+00205|x", std::nullopt},
      {" 00205|x", std::nullopt},
      {"00205 |x", std::nullopt},
      {"0x1F|x", std::nullopt},
      {"-|x", std::nullopt},
      {"|x", std::nullopt},
      {"", std::nullopt},
      {"--5|x", std::nullopt},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(SessaoDaResposta(c.texto), c.sessao);
  }
  // A zero byte is no digit.
  EXPECT_EQ(SessaoDaResposta("0002\0"
                             "05|x"s),
            std::nullopt);
}

TEST(VendaComprimida, SoOQuadroDaVendaComOFluxoDepoisDoSextoSeparador) {
  const std::string stream = Comprime("abc");
  struct Caso {
    const char* nome;
    std::string texto;
    bool comprimida;
  };
  const Caso casos[] = {
      {"venda na linha", VendaNaLinha("000301"), true},
      {"venda guardada", VendaGuardada("000301"), false},
      {"venda recusada", "000301|06010|1999|Rejeicao|||", false},
      {"cancelamento",
       "000400|07000|0000|Cupom cancelado|||" + Base64(kCfe) +
           "|20161204|CFe35|10.50||sig",
       false},
      {"comprimento zero", "a|b|c|d|e|f|" + U32(0) + stream, false},
      {"fluxo curto", "a|b|c|d|e|f|" + U32(3) + "\x78", false},
      {"cinco separadores", "a|b|c|d|e|" + U32(3) + stream, false},
      {"cabecalho que nao e zlib", "a|b|c|d|e|f|" + U32(3) + "\x78\x00rest",
       false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(VendaComprimida(c.texto), c.comprimida);
  }
}

TEST(Pareia, APropriaSessaoEAsGuardadasDasConsultasDeRecuperacao) {
  const RegraPareamento comum = RegraDoComando("ConsultarSAT", 302, nullptr);
  const RegraPareamento numero =
      RegraDoComando("ConsultarNumeroSessao", 302, "a|b|000301");
  const RegraPareamento ultima =
      RegraDoComando("ConsultarUltimaSessaoFiscal", 302, "codigo");
  ASSERT_EQ(numero.sessaoConsultada, 301);
  struct Caso {
    const char* nome;
    const RegraPareamento& regra;
    std::string texto;
    Pareamento esperado;
  };
  const Caso casos[] = {
      {"a propria", comum, "000302" + kOperacao, Pareamento::proprio},
      {"outra", comum, "000301" + kOperacao, Pareamento::outro},
      {"sem numero", comum, "ok", Pareamento::semSessao},
      {"vazia", comum, "", Pareamento::semSessao},
      {"venda de outra sessao", comum, VendaNaLinha("000301"),
       Pareamento::outro},
      {"numero: a consultada", numero, VendaGuardada("000301"),
       Pareamento::proprio},
      {"numero: a propria", numero, "000302|11003|x|0000|",
       Pareamento::proprio},
      {"numero: uma terceira", numero, "000310" + kOperacao, Pareamento::outro},
      {"numero: a venda comprimida", numero, VendaNaLinha("000301"),
       Pareamento::outro},
      {"ultima: venda guardada", ultima, VendaGuardada("000301"),
       Pareamento::proprio},
      {"ultima: cancelamento guardado", ultima, "000400|07000|0000|ok|||x",
       Pareamento::proprio},
      {"ultima: recusa de venda guardada", ultima, "000400|06010|1999|r|||",
       Pareamento::proprio},
      {"ultima: outra consulta", ultima, "000310" + kOperacao,
       Pareamento::outro},
      {"ultima: codigo curto", ultima, "000310|0600|x", Pareamento::outro},
      {"ultima: a venda comprimida", ultima, VendaNaLinha("000301"),
       Pareamento::outro},
      {"ultima: a venda comprimida da propria sessao", ultima,
       VendaNaLinha("000302"), Pareamento::outro},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(Pareia(c.regra, c.texto), c.esperado);
  }
}

class PareamentoTeste : public NucleoTeste {
 protected:
  void SetUp() override {
    NucleoTeste::SetUp();
    AbreSerialSAT(3, 0, 0, 0, 0);
  }
  // A request of `sessao` that reaches the device and gets no answer in
  // time.
  void EsgotaTempo(std::int32_t sessao) {
    ConsultarStatusOperacional(sessao, "12345678");
    ASSERT_EQ(StatusErro.codigo, kCodigoTempoEsgotado);
  }
  // The device answers the next write with these frames, in one read each.
  void RespondeQuadros(const std::vector<std::string>& payloads) {
    std::vector<std::string> pedacos;
    for (const std::string& p : payloads) pedacos.push_back(QuadroDados(p));
    r().respostas.push_back(pedacos);
  }
  std::string Decodificado() {
    return reinterpret_cast<const char*>(Base64ToAscii());
  }
  bool NoLog(const std::string& entrada) {
    const auto log = Log();
    return std::find(log.begin(), log.end(), entrada) != log.end();
  }
};

TEST_F(PareamentoTeste, CadaTipoDeComandoRecebeASuaRespostaNaoADeOutraSessao) {
  struct Caso {
    const char* nome;
    std::function<char*(std::int32_t)> chamada;
    std::string propria;   // the reply of the command's own session 206
    std::string esperada;  // what the host gets
  };
  const std::string venda = VendaExemplo(2);
  const Caso casos[] = {
      {"consulta", [](std::int32_t s) { return ConsultarSAT(s); },
       "000206" + kOperacao, "000206" + kOperacao},
      {"status",
       [](std::int32_t s) { return ConsultarStatusOperacional(s, "c"); },
       "000206|10000|Resposta com sucesso|0000||900004019",
       "000206|10000|Resposta com sucesso|0000||900004019"},
      {"venda",
       [&](std::int32_t s) { return EnviarDadosVenda(s, "c", venda.c_str()); },
       VendaNaLinha("000206"), VendaGuardada("000206")},
      {"cancelamento",
       [](std::int32_t s) { return CancelarUltimaVenda(s, "c", "CFe35", "x"); },
       "000206|07000|0000|Cupom cancelado|||" + Base64(kCfe) + "|t|k|1||q",
       "000206|07000|0000|Cupom cancelado|||" + Base64(kCfe) + "|t|k|1||q"},
      {"extracao de log", [](std::int32_t s) { return ExtrairLogs(s, "c"); },
       "000206|15000|Transfer\xeancia completa|0000||" + Base64("log\n"),
       "000206|15000|Transfer\xeancia completa|0000||" + Base64("log\n")},
      {"numero da sessao",
       [](std::int32_t s) { return ConsultarNumeroSessao(s, "c", 100); },
       "000206|11003|Sess\xe3o n\xe3o existe|0000|",
       "000206|11003|Sess\xe3o n\xe3o existe|0000|"},
  };
  // What another session's answer may be: a sale's authorisation, a status
  // reply, a refusal; with no time-out before it (a host restarted, or one
  // that drew the number elsewhere).
  const std::string outras[] = {VendaNaLinha("000205"),
                                "000205|10000|Resposta com sucesso|0000|",
                                "000205|06010|1999|Rejeicao|||"};
  for (const Caso& c : casos) {
    for (const std::string& outra : outras) {
      SCOPED_TRACE(std::string(c.nome) + " / " + outra.substr(0, 12));
      LigaLog();
      r().rastro.clear();
      RespondeQuadros({outra, c.propria});
      EXPECT_EQ(std::string(c.chamada(206)), c.esperada);
      EXPECT_EQ(StatusErro.codigo, 0);
      EXPECT_EQ(EstadoPorta.PortaAberta, 1);
      EXPECT_TRUE(NoLog(
          "Reply of session 000205 discarded: the request is 000206\r\n"));
      EXPECT_NE(r().rastro.find("skip <- 000205 (req 000206)\n"),
                std::string::npos);
      ArquivoLog("");
    }
  }
}

TEST_F(PareamentoTeste, HospedeReiniciadoNaoRecebeARespostaDoProcessoAnterior) {
  // The old process's ConsultarSAT(11) timed out; its answer comes during the
  // new process's first ConsultarSAT(1), which draws the same numbers again.
  RespondeQuadros({"000011" + kOperacao, "000001" + kOperacao});
  EXPECT_EQ(std::string(ConsultarSAT(1)), "000001" + kOperacao);
  EXPECT_EQ(StatusErro.codigo, 0);
}

TEST_F(PareamentoTeste, SoOutrasSessoesAteOLimiteETempoEsgotado) {
  // A device flooding answers of other sessions: each is discarded, and the
  // wait ends at the limit, counted from the write.
  std::vector<std::string> pedacos;
  for (int i = 0; i < 30; ++i) {
    pedacos.push_back(QuadroDados(i % 2 ? "000205|10000|a" : "000206|10000|b"));
    pedacos.push_back("");
  }
  r().respostas.push_back(pedacos);
  std::int64_t escrita = 0;
  r().aoEscrever = [&](const std::string&) { escrita = r().relogioMs; };
  ConsultarSAT(207);
  EXPECT_EQ(StatusErro.codigo, kCodigoTempoEsgotado);
  EXPECT_GE(r().relogioMs - escrita, 2000);
  EXPECT_LE(r().relogioMs - escrita, 2200);
}

// After a sale's time-out (and a query's), a point of sale recovers with one
// of the two queries that answer with a stored reply of an earlier session.
// The late answers (the sale compressed, the query's) are discarded there;
// the stored copy (plain text) is the query's reply.
TEST_F(PareamentoTeste, ConsultasDeRecuperacaoDevolvemAVendaGuardada) {
  struct Consulta {
    const char* nome;
    std::function<char*()> chamada;
    std::string documento;
  };
  const Consulta consultas[] = {
      {"ultima sessao fiscal",
       [] { return ConsultarUltimaSessaoFiscal(302, "c"); }, kCfe},
      // This one hands the stored reply over as it came.
      {"numero da sessao", [] { return ConsultarNumeroSessao(302, "c", 301); },
       ""},
  };
  struct Chegada {
    const char* nome;
    std::vector<std::string> antes;  // late answers before the stored reply
  };
  const Chegada chegadas[] = {
      {"a venda e a consulta atrasadas",
       {VendaNaLinha("000301"), "000310" + kOperacao}},
      {"so a consulta atrasada", {"000310" + kOperacao}},
      {"nenhuma", {}},
  };
  const std::string venda = VendaExemplo(2);
  for (const Consulta& c : consultas) {
    for (const Chegada& a : chegadas) {
      SCOPED_TRACE(std::string(c.nome) + " / " + a.nome);
      CloseSerial();
      LimpaBufferDecodificado();
      EnviarDadosVenda(301, "c", venda.c_str());
      ASSERT_EQ(StatusErro.codigo, kCodigoTempoEsgotado);
      ConsultarSAT(310);
      ASSERT_EQ(StatusErro.codigo, kCodigoTempoEsgotado);
      std::vector<std::string> pedacos;
      for (const std::string& p : a.antes) {
        pedacos.push_back(QuadroDados(p));
        pedacos.push_back("");
      }
      pedacos.push_back(QuadroDados(VendaGuardada("000301")));
      r().respostas.push_back(pedacos);
      EXPECT_EQ(std::string(c.chamada()), VendaGuardada("000301"));
      EXPECT_EQ(StatusErro.codigo, 0);
      EXPECT_EQ(Decodificado(), c.documento);
    }
  }
}

// Sale 100 times out and its plain refusal comes late; sale 101 times out
// too, was authorised, and its compressed reply comes late. During the
// recovery query the line carries both, then the device's own answer (the
// stored reply of 101).
class UltimaSessaoTeste : public PareamentoTeste {
 protected:
  void DuasVendasSemResposta() {
    const std::string venda = VendaExemplo(2);
    EnviarDadosVenda(100, "c", venda.c_str());
    ASSERT_EQ(StatusErro.codigo, kCodigoTempoEsgotado);
    EnviarDadosVenda(101, "c", venda.c_str());
    ASSERT_EQ(StatusErro.codigo, kCodigoTempoEsgotado);
  }
  void Linha(const std::vector<std::string>& payloads) {
    std::vector<std::string> pedacos;
    for (const std::string& p : payloads) {
      pedacos.push_back(QuadroDados(p));
      pedacos.push_back("");
    }
    r().respostas.push_back(pedacos);
  }
  const std::string recusa100 =
      "000100|06010|1999|Rejeicao: XML mal formado|||";
};

TEST_F(UltimaSessaoTeste, RecusaAtrasadaNaoEARespostaDaConsulta) {
  struct Consulta {
    const char* nome;
    std::function<char*()> chamada;
  };
  const Consulta consultas[] = {
      {"ultima sessao fiscal",
       [] { return ConsultarUltimaSessaoFiscal(300, "c"); }},
      {"numero da sessao", [] { return ConsultarNumeroSessao(301, "c", 101); }},
  };
  for (const Consulta& c : consultas) {
    SCOPED_TRACE(c.nome);
    DuasVendasSemResposta();
    Linha({recusa100, VendaNaLinha("000101"), VendaGuardada("000101")});
    const std::int64_t ms = Duracao([&] { c.chamada(); });
    EXPECT_EQ(std::string(BufferRetorno), VendaGuardada("000101"));
    EXPECT_EQ(StatusErro.codigo, 0);
    EXPECT_LT(ms, 2000);
  }
}

TEST_F(UltimaSessaoTeste, VendaQueNaoChegouAoDispositivoDaAUltimaMaisAntiga) {
  // Sale 101 was written but never reached the device: its last fiscal
  // session is 100. The answer comes once the whole limit has passed.
  DuasVendasSemResposta();
  Linha({recusa100, "000099|06000|0000|ok|||x"});
  const std::int64_t ms =
      Duracao([] { ConsultarUltimaSessaoFiscal(300, "c"); });
  EXPECT_EQ(std::string(BufferRetorno), "000099|06000|0000|ok|||x");
  EXPECT_EQ(StatusErro.codigo, 0);
  EXPECT_GE(ms, 20000);
  // Nothing held, nothing taken: a time-out.
  Linha({"000310" + kOperacao});
  ConsultarUltimaSessaoFiscal(301, "c");
  EXPECT_EQ(StatusErro.codigo, kCodigoTempoEsgotado);
}

TEST_F(UltimaSessaoTeste, SemVendaEscritaNaPortaAPrimeiraFiscalEAResposta) {
  struct Caso {
    const char* nome;
    std::function<void()> antes;
  };
  const Caso casos[] = {
      {"nenhuma venda no processo", [] {}},
      {"a venda foi escrita em outra porta",
       [this] {
         r().portasExistentes.insert("\\\\.\\COM4");
         AbreSerialSAT(4, 0, 0, 0, 0);
         DuasVendasSemResposta();
         AbreSerialSAT(3, 0, 0, 0, 0);
       }},
      {"a escrita da venda falhou",
       [this] {
         r().falhas = {"escreve"};
         EnviarDadosVenda(101, "c", VendaExemplo(1).c_str());
         ASSERT_EQ(StatusErro.codigo, kCodigoFalhaEscrita);
         r().falhas.clear();
       }},
      {"a porta nao abriu para a venda",
       [this] {
         CloseSerial();
         r().portasOcupadas.insert("\\\\.\\COM3");
         EnviarDadosVenda(101, "c", VendaExemplo(1).c_str());
         ASSERT_EQ(StatusErro.codigo, kCodigoFalhaPorta);
         r().portasOcupadas.clear();
       }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EscritaFiscal = RegistroEscritaFiscal{};
    r().leituras.clear();
    c.antes();
    Linha({recusa100, VendaGuardada("000101")});
    const std::int64_t ms =
        Duracao([] { ConsultarUltimaSessaoFiscal(300, "c"); });
    EXPECT_EQ(std::string(BufferRetorno).substr(0, 12), "000100|06010");
    EXPECT_LT(ms, 2000);
  }
}

TEST_F(PareamentoTeste, QuadroSemNumeroDeSessaoSoNoPrimeiroByte) {
  struct Caso {
    const char* nome;
    std::string antes;  // what arrives in front of the frame "ok"
    bool aceito;
  };
  const Caso casos[] = {
      {"no primeiro byte", "", true},
      {"atras de ruido", "xyz", false},
      {"atras de outra sessao", QuadroDados("000005|10000|x"), false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    r().respostas.push_back({c.antes + QuadroDados("ok")});
    ConsultarSAT(1);
    EXPECT_EQ(std::string(BufferRetorno),
              c.aceito ? "ok"
                       : "000001|9999|Timeout na comunica\xe7\xe3o com o "
                         "equipamento.");
  }
}

TEST_F(PareamentoTeste, ChecksumErradoSoNoPrimeiroByte) {
  std::string errado = QuadroDados("000001|errado");
  errado.back() ^= 0x01;
  // At the first byte it is the reply, as a matching one would be.
  r().respostas.push_back({errado});
  ConsultarSAT(1);
  EXPECT_STREQ(BufferRetorno, "000001|errado");
  // Behind skipped bytes it is no frame: the good one after it is the reply.
  r().respostas.push_back({"ab" + errado + QuadroDados("000002|certo")});
  ConsultarSAT(2);
  EXPECT_STREQ(BufferRetorno, "000002|certo");
}

TEST_F(PareamentoTeste, QuadroDeControleSoNoPrimeiroByte) {
  const std::string controle = std::string("\x06", 1) + std::string(8, '\0') +
                               std::string("\x01\x00\x00\x00", 4) +
                               std::string(2, '\0');
  r().respostas.push_back({"zz" + controle + QuadroDados("000001|depois")});
  ConsultarSAT(1);
  EXPECT_EQ(StatusErro.codigo, 0);
  EXPECT_STREQ(BufferRetorno, "000001|depois");
}

// What is left on the line from before, or noise, arrives during the next
// command; its own reply comes 0.3 s after its request.
TEST_F(PareamentoTeste, RespostaAchadaAtrasDeRestosERuido) {
  const std::string anterior = QuadroDados("000004" + kOperacao);
  struct Caso {
    const char* nome;
    std::string antes;
  };
  const Caso casos[] = {
      {"cauda depois de 20 bytes", anterior.substr(20)},
      {"cauda depois de 5 bytes", anterior.substr(5)},
      {"tres bytes de ruido", "\xff\x00\x7f"},
      {"tres bytes de ruido com SOH", "\x01\x01\x01"},
      {"quadro de outra sessao e ruido", anterior + "\x01\x02\x03"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    LigaLog();
    const std::string propria = QuadroDados("000005" + kOperacao);
    r().respostas.push_back(
        {c.antes, "", "", "", propria.substr(0, 9), propria.substr(9)});
    EXPECT_EQ(std::string(ConsultarSAT(5)), "000005" + kOperacao);
    EXPECT_EQ(StatusErro.codigo, 0);
    const std::string pulados =
        std::to_string(c.antes.size()) + " bytes skipped before the reply";
    const auto log = Log();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& e) {
      return e.rfind(pulados, 0) == 0;
    }));
    ArquivoLog("");
  }
}

TEST_F(PareamentoTeste, CandidatoQueDeclaraMaisNaoEscondeOQuadroInteiro) {
  // A false start that claims a long payload (1 MB) ahead of the reply, in
  // the first byte and behind noise.
  const std::string longo = QuadroDados("000001|x", 0, 1000000).substr(0, 20);
  for (const std::string& antes : {longo, "ab" + longo}) {
    r().respostas.push_back({antes + QuadroDados("000001|propria")});
    const std::int64_t inicio = r().relogioMs;
    ConsultarSAT(1);
    EXPECT_STREQ(BufferRetorno, "000001|propria");
    EXPECT_LT(r().relogioMs - inicio, 1000);
  }
}

TEST_F(PareamentoTeste, CaudaDeZlibComSOHNaoEResposta) {
  // The tail of an earlier sale's stream, where 0x01 bytes start frames of
  // garbage, then the reply.
  std::string cauda = VendaNaLinha("000004").substr(60);
  for (std::size_t i = 0; i < cauda.size(); i += 7) cauda[i] = '\x01';
  r().respostas.push_back({cauda + QuadroDados("000005|propria")});
  ConsultarSAT(5);
  EXPECT_STREQ(BufferRetorno, "000005|propria");
}

TEST_F(PareamentoTeste, UmMegaDeRuidoAntesDaResposta) {
  Sorteio sorteia(12345);
  std::string ruido(1 << 20, '\0');
  for (auto& b : ruido) b = static_cast<char>(sorteia(256));
  r().respostas.push_back({ruido + QuadroDados("000009|propria")});
  ConsultarSAT(9);
  EXPECT_EQ(StatusErro.codigo, 0);
  EXPECT_STREQ(BufferRetorno, "000009|propria");
}

// Bytes that keep coming keep the wait going past the limit, up to twice
// it, only for a frame the rule would accept.
TEST_F(PareamentoTeste, ODobroDoLimiteSoParaQuemSeriaAceito) {
  struct Caso {
    const char* nome;
    std::string payload;
    bool aceito;
  };
  const Caso casos[] = {
      {"a propria, devagar", "000001|" + std::string(200, 'p'), true},
      {"outra sessao, devagar", "000004|" + std::string(200, 'p'), false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // One byte every 30 ms: about 6.4 s under a 5 s limit.
    const std::string q = QuadroDados(c.payload);
    std::vector<std::string> pedacos;
    for (char b : q) pedacos.push_back(std::string(1, b));
    r().respostas.push_back(pedacos);
    r().msPorLeituraComDados = 30;
    EnviaComando("Cmd", 1, nullptr, BufferRetorno, 5000, -1);
    EXPECT_EQ(StatusErro.codigo, c.aceito ? 0 : kCodigoTempoEsgotado);
    r().leituras.clear();
  }
  // A frame of another session whose last byte comes just past twice the
  // limit is still never the reply.
  const std::string q = QuadroDados("000004|" + std::string(60, 'p'));
  std::vector<std::string> pedacos;
  for (char b : q) pedacos.push_back(std::string(1, b));
  r().respostas.push_back(pedacos);
  r().msPorLeituraComDados = 2100 / static_cast<std::int64_t>(q.size());
  EnviaComando("Cmd", 1, nullptr, BufferRetorno, 1000, -1);
  EXPECT_EQ(StatusErro.codigo, kCodigoTempoEsgotado);
}

}  // namespace
