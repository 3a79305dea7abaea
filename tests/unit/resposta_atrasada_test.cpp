// A late answer to a request that timed out is never the reply of the
// command that follows: it is discarded and the wait goes on for the
// command's own reply.
#include "link/resposta_atrasada.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "encoding/base64.h"
#include "link/estado_porta.h"
#include "link/sessoes_atrasadas.h"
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

TEST(SessaoDaResposta, SoUmDecimalInteiroComSinalQueCabeEm32Bits) {
  struct Caso {
    const char* texto;
    std::optional<std::int32_t> sessao;
  };
  const Caso casos[] = {
      {"000205|10000|ok", 205},
      {"-00005|9999|x", -5},
      {"000205", 205},
      {"0000000000000000205|x", 205},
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

class RespostaAtrasadaTeste : public NucleoTeste {
 protected:
  void SetUp() override {
    NucleoTeste::SetUp();
    r().portasExistentes.insert("\\\\.\\COM4");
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
};

TEST_F(RespostaAtrasadaTeste, CadaTipoDeComandoRecebeASuaRespostaNaoAAtrasada) {
  struct Caso {
    const char* nome;
    std::function<char*(std::int32_t)> chamada;
    std::string propria;   // the reply of the command's own session 206
    std::string esperada;  // what the host gets
  };
  const std::string venda = VendaExemplo(2);
  const Caso casos[] = {
      {"consulta", [](std::int32_t s) { return ConsultarSAT(s); },
       "000206|08000|SAT em Opera\xe7\xe3o|0000|",
       "000206|08000|SAT em Opera\xe7\xe3o|0000|"},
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
      {"ultima sessao fiscal",
       [](std::int32_t s) { return ConsultarUltimaSessaoFiscal(s, "c"); },
       "000206|19003|N\xe3o existe sess\xe3o fiscal|0000|",
       "000206|19003|N\xe3o existe sess\xe3o fiscal|0000|"},
  };
  // What an earlier request's late answer may be: a sale's authorisation, a
  // status reply, a refusal.
  const std::string atrasadas[] = {VendaNaLinha("000205"),
                                   "000205|10000|Resposta com sucesso|0000|",
                                   "000205|06010|1999|Rejeicao|||"};
  for (const Caso& c : casos) {
    for (const std::string& atrasada : atrasadas) {
      SCOPED_TRACE(std::string(c.nome) + " / " + atrasada.substr(0, 12));
      EsgotaTempo(205);
      const bool guardada =
          std::string(c.nome) == "ultima sessao fiscal";  // see below
      if (guardada && !VendaComprimida(atrasada)) continue;
      LigaLog();
      RespondeQuadros({atrasada, c.propria});
      EXPECT_EQ(std::string(c.chamada(206)), c.esperada);
      EXPECT_EQ(StatusErro.codigo, 0);
      EXPECT_EQ(EstadoPorta.PortaAberta, 1);
      const auto log = Log();
      EXPECT_NE(std::find(log.begin(), log.end(),
                          "Late reply of session 000205 discarded\r\n"),
                log.end());
      EXPECT_NE(r().rastro.find("late <- 000205\n"), std::string::npos);
      ArquivoLog("");
    }
  }
}

TEST_F(RespostaAtrasadaTeste, ApenasSessoesQueChegaramAoDispositivoEEsgotaram) {
  struct Caso {
    const char* nome;
    std::function<void()> antes;  // what happened to request 205 before
    bool descartada;
  };
  const Caso casos[] = {
      {"tempo esgotado", [this] { EsgotaTempo(205); }, true},
      {"nenhuma requisicao", [] {}, false},
      {"sucesso",
       [this] {
         Responde("000205|10000|ok");
         ConsultarStatusOperacional(205, "c");
       },
       false},
      {"porta que nao abre",
       [this] {
         CloseSerial();
         r().portasOcupadas = {"\\\\.\\COM3"};
         ConsultarStatusOperacional(205, "c");
         ASSERT_TRUE(r().escritos.empty());
         r().portasOcupadas.clear();
       },
       false},
      {"escrita que falha",
       [this] {
         r().falhas = {"escreve"};
         ConsultarStatusOperacional(205, "c");
         r().falhas.clear();
       },
       false},
      {"recusada pelo tamanho",
       [this] {
         const std::string enorme(1600000, 'x');
         ConsultarStatusOperacional(205, enorme.c_str());
         ASSERT_TRUE(r().escritos.empty());
       },
       false},
      // The host retries under the same number: the answer is its own.
      {"repetida com o mesmo numero e respondida",
       [this] {
         EsgotaTempo(205);
         Responde("000205|10000|ok");
         ConsultarStatusOperacional(205, "c");
         ASSERT_EQ(StatusErro.codigo, 0);
       },
       false},
      // A port opened under another name: the earlier request went to
      // another device.
      {"outra porta",
       [this] {
         EsgotaTempo(205);
         AbreSerialSAT(4, 0, 0, 0, 0);
       },
       false},
      // Naming another port changes nothing while the port stays open, nor
      // when the same one is opened again: the device is the same.
      {"outra porta nomeada com a porta aberta",
       [this] {
         EsgotaTempo(205);
         Responde("000300|10000|ok");
         ConsultarStatusOperacional(300, "c");
         AbreSerialSAT(4, 0, 0, 0, 0);
       },
       true},
      {"outra porta nomeada e a mesma de novo",
       [this] {
         EsgotaTempo(205);
         AbreSerialSAT(4, 0, 0, 0, 0);
         AbreSerialSAT(3, 0, 0, 0, 0);
       },
       true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    SessoesAtrasadas = {};
    CloseSerial();
    AbreSerialSAT(3, 0, 0, 0, 0);
    r().escritos.clear();
    c.antes();
    RespondeQuadros({"000205|08000|atrasada|0000|", "000206|08000|propria"});
    ConsultarSAT(206);
    EXPECT_EQ(StatusErro.codigo, 0);
    EXPECT_STREQ(BufferRetorno, c.descartada ? "000206|08000|propria"
                                             : "000205|08000|atrasada|0000|");
    r().respostas.clear();
    r().leituras.clear();
  }
}

TEST_F(RespostaAtrasadaTeste, OutrasSessoesContinuamAceitas) {
  // The session is compared only with those that timed out: a reply under
  // another number is the reply, as before.
  EsgotaTempo(205);
  Responde("000999|08000|SAT em Opera\xe7\xe3o|0000|");
  ConsultarSAT(206);
  EXPECT_EQ(StatusErro.codigo, 0);
  EXPECT_STREQ(BufferRetorno, "000999|08000|SAT em Opera\xe7\xe3o|0000|");
}

TEST_F(RespostaAtrasadaTeste, BytesAtrasDoQuadroDescartadoComecamOProximo) {
  EsgotaTempo(205);
  const std::string propria = QuadroDados("000206|08000|propria");
  // The late frame and the first bytes of the own one in one read, the rest
  // in the next.
  r().respostas.push_back(
      {QuadroDados("000205|10000|atrasada") + propria.substr(0, 5),
       propria.substr(5)});
  ConsultarSAT(206);
  EXPECT_EQ(StatusErro.codigo, 0);
  EXPECT_STREQ(BufferRetorno, "000206|08000|propria");
}

TEST_F(RespostaAtrasadaTeste, SoAtrasadasAteOLimiteETempoEsgotado) {
  EsgotaTempo(205);
  EsgotaTempo(206);
  // A device flooding late answers: each is discarded, and the wait ends at
  // the limit, counted from the write.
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
  // 207 got no reply in time: its own late answer is discarded next.
  RespondeQuadros({"000207|08000|atrasada", "000208|08000|propria"});
  ConsultarSAT(208);
  EXPECT_STREQ(BufferRetorno, "000208|08000|propria");
}

TEST_F(RespostaAtrasadaTeste, AsMaisAntigasSaoEsquecidasAlemDaCapacidade) {
  for (std::int32_t s = 1; s <= std::int32_t{kCapacidadeSessoesAtrasadas} + 1;
       ++s)
    EnviaComando("Cmd", s, nullptr, BufferRetorno, 999, -1);
  EXPECT_FALSE(SessaoAtrasada(1));
  EXPECT_TRUE(SessaoAtrasada(2));
  EXPECT_TRUE(SessaoAtrasada(kCapacidadeSessoesAtrasadas + 1));
}

// After a sale's time-out a point of sale recovers with one of the two
// queries that answer with a stored reply of an earlier session. The sale's
// own late answer (compressed) is discarded there; its stored copy (plain
// text) is the query's reply, whenever the late answer came or if it never
// did.
TEST_F(RespostaAtrasadaTeste, ConsultasDeRecuperacaoDevolvemAVendaGuardada) {
  struct Consulta {
    const char* nome;
    std::function<char*()> chamada;
    std::string esperada;
    std::string documento;
  };
  const Consulta consultas[] = {
      {"ultima sessao fiscal",
       [] { return ConsultarUltimaSessaoFiscal(302, "c"); },
       VendaGuardada("000301"), kCfe},
      // This one hands the stored reply over as it came.
      {"numero da sessao", [] { return ConsultarNumeroSessao(302, "c", 301); },
       VendaGuardada("000301"), ""},
  };
  struct Chegada {
    const char* nome;
    std::function<void()> prepara;
  };
  const Chegada chegadas[] = {
      // During the query, the stored reply half a second behind it.
      {"durante a consulta",
       [this] {
         std::vector<std::string> p = {QuadroDados(VendaNaLinha("000301"))};
         for (int i = 0; i < 5; ++i) p.push_back("");
         p.push_back(QuadroDados(VendaGuardada("000301")));
         r().respostas.push_back(p);
       }},
      // Before the query's write: the drain took it.
      {"antes da escrita",
       [this] {
         r().pendentes = {QuadroDados(VendaNaLinha("000301"))};
         r().falhas = {"descarta"};
         RespondeQuadros({VendaGuardada("000301")});
       }},
      // Never: the device stored the sale but its reply was lost.
      {"nunca", [this] { RespondeQuadros({VendaGuardada("000301")}); }},
  };
  const std::string venda = VendaExemplo(2);
  for (const Consulta& c : consultas) {
    for (const Chegada& a : chegadas) {
      SCOPED_TRACE(std::string(c.nome) + " / " + a.nome);
      SessoesAtrasadas = {};
      CloseSerial();
      LimpaBufferDecodificado();
      EnviarDadosVenda(301, "c", venda.c_str());
      ASSERT_EQ(StatusErro.codigo, kCodigoTempoEsgotado);
      a.prepara();
      EXPECT_EQ(std::string(c.chamada()), c.esperada);
      EXPECT_EQ(StatusErro.codigo, 0);
      EXPECT_EQ(Decodificado(), c.documento);
      r().falhas.clear();
      // The session stays listed: a copy of the same reply arriving late
      // is discarded by the next command.
      RespondeQuadros({VendaGuardada("000301"), "000303|08000|propria"});
      ConsultarSAT(303);
      EXPECT_STREQ(BufferRetorno, "000303|08000|propria");
    }
  }
}

TEST_F(RespostaAtrasadaTeste,
       GemeoDeUmCancelamentoEDescartadoPeloComandoSeguinte) {
  // A cancellation's late answer and its stored copy are the same bytes: the
  // recovery query takes the first that comes, and the next command
  // discards the other.
  const std::string cancelamento =
      "000400|07000|0000|Cupom cancelado|||" + Base64(kCfe) + "|t|k|1||q";
  CancelarUltimaVenda(400, "c", "CFe35", "x");
  ASSERT_EQ(StatusErro.codigo, kCodigoTempoEsgotado);
  RespondeQuadros({cancelamento});
  EXPECT_EQ(std::string(ConsultarUltimaSessaoFiscal(401, "c")), cancelamento);
  EXPECT_EQ(Decodificado(), kCfe);
  RespondeQuadros({cancelamento, "000402|08000|propria"});
  ConsultarSAT(402);
  EXPECT_STREQ(BufferRetorno, "000402|08000|propria");
}

}  // namespace
