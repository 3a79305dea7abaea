// A device that answers after the limit, through the real library and
// satsim: the command that timed out stays at 32768, the next command gets
// its own reply, and a sale that timed out is recovered with one of the two
// queries that send a stored reply again.
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ambiente.h"
#include "cancelamento_exemplo.h"
#include "venda_exemplo.h"

namespace {

using namespace std::chrono_literals;
using Relogio = std::chrono::steady_clock;

constexpr char kCodigo[] = "12345678";

// The session number as replies carry it, padded with zeros to six digits: 10 gives "000010".
std::string Sessao(int32_t s) {
  char texto[16];
  std::snprintf(texto, sizeof texto, "%06d", s);
  return texto;
}

// One command to be answered late. limiteMs is how long the library waits for it, and the test
// delays the device 700 ms beyond that; chamada receives the session and whatever antes returned.
struct Tipo {
  const char* nome;
  int32_t limiteMs;
  // The commands before the one that answers late (counted by satsim); what
  // they give the late one.
  int pedidosAntes;
  std::function<std::string(Biblioteca&)> antes;
  std::function<char*(Biblioteca&, int32_t, const std::string&)> chamada;
};

void PrintTo(const Tipo& t, std::ostream* os) { *os << t.nome; }

std::string Nada(Biblioteca&) { return ""; }

// Sells, and gives the sale's key.
std::string ChaveDaVenda(Biblioteca& b) {
  const std::vector<std::string> campos =
      CamposResposta(b.EnviarDadosVenda(100, kCodigo, VendaExemplo(2).c_str()));
  EXPECT_EQ(campos.size(), 12u);
  // Index 8 would be out of range in a refused sale's reply, so a wrong count gives an empty key
  // after the failed expectation.
  return campos.size() == 12 ? campos[8] : "";
}

// Cancellation is the only row that needs a sale first, so its late command is the second one the
// device counts; in the other rows it is the first.
const Tipo kTipos[] = {
    {"consulta", 2000, 0, Nada,
     [](Biblioteca& b, int32_t s, const std::string&) {
       return b.ConsultarSAT(s);
     }},
    {"status", 2000, 0, Nada,
     [](Biblioteca& b, int32_t s, const std::string&) {
       return b.ConsultarStatusOperacional(s, kCodigo);
     }},
    {"venda", 8000, 0, Nada,
     [](Biblioteca& b, int32_t s, const std::string&) {
       return b.EnviarDadosVenda(s, kCodigo, VendaExemplo(3).c_str());
     }},
    {"cancelamento", 10000, 1, ChaveDaVenda,
     [](Biblioteca& b, int32_t s, const std::string& chave) {
       return b.CancelarUltimaVenda(s, kCodigo, chave.c_str(),
                                    CancelamentoExemplo(chave).c_str());
     }},
    {"extracao_de_log", 20000, 0, Nada,
     [](Biblioteca& b, int32_t s, const std::string&) {
       return b.ExtrairLogs(s, kCodigo);
     }},
    {"ultima_sessao_fiscal", 20000, 0, Nada,
     [](Biblioteca& b, int32_t s, const std::string&) {
       return b.ConsultarUltimaSessaoFiscal(s, kCodigo);
     }},
};

class AtrasoTeste : public Ambiente,
                    public ::testing::WithParamInterface<Tipo> {};

// The late command has session 205 and the next ones 206 and 207, so a reply handed to the wrong
// command shows in its first field.
TEST_P(AtrasoTeste, RespostaAtrasadaNaoEADoComandoSeguinte) {
  const Tipo& t = GetParam();
  satsim::ConfiguracaoSimulador c;
  c.falha.modo = satsim::ModoFalha::atraso;
  // A limit of 2000 ms gives a delay of 2700 ms: the wait is over, and the answer lands about 700
  // ms into the wait of the status query that follows.
  c.falha.atrasoMs = t.limiteMs + 700;
  // Exactly one command is delayed. For the cancellation pedidosAntes is 1, so first and last are
  // both 2 and the sale that prepares it is answered without the delay.
  c.falha.primeira = c.falha.ultima = t.pedidosAntes + 1;
  Inicia("COM3", std::move(c));
  ASSERT_TRUE(lib_.BuscaComandos());
  lib_.AbreSerialSAT(3, 0, 0, 0, 0);
  // The log is on so that the discarded reply can be looked for at the end; the relative name
  // falls in the test's own directory.
  lib_.ArquivoLog("log.txt");
  const std::string contexto = t.antes(lib_);

  const std::string tardia = t.chamada(lib_, 205, contexto);
  EXPECT_EQ(lib_.Codigo(), 32768) << tardia.substr(0, 80);
  EXPECT_EQ(tardia.substr(0, 12), "000205|9999|");

  // Right away: the late answer comes while these wait for their own.
  const std::vector<std::string> status =
      CamposResposta(lib_.ConsultarStatusOperacional(206, kCodigo));
  EXPECT_EQ(lib_.Codigo(), 0);
  ASSERT_EQ(status.size(), 28u);
  EXPECT_EQ(status[0], "000206");
  EXPECT_EQ(status[1], "10000");
  const std::string consulta = lib_.ConsultarSAT(207);
  EXPECT_EQ(lib_.Codigo(), 0);
  EXPECT_EQ(consulta, "000207|08000|SAT em Opera\xe7\xe3o|0000|");
  EXPECT_NE(LeArquivo("log.txt").find(
                "Reply of session 000205 discarded: the request is 000206"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Comandos, AtrasoTeste, ::testing::ValuesIn(kTipos),
                         [](const ::testing::TestParamInfo<Tipo>& i) {
                           return i.param.nome;
                         });

// When the late answer of sale 301 comes, if it ever does.
enum class Chegada { durante, antes, nunca };

// One way for the late answer to arrive, paired with one of the two queries; kRecuperacoes holds
// the six combinations.
struct Recuperacao {
  const char* nome;
  Chegada chegada;
  bool porNumero;  // ConsultarNumeroSessao(…, 301), else the last session
};

void PrintTo(const Recuperacao& r, std::ostream* os) { *os << r.nome; }

class RecuperacaoTeste : public Ambiente,
                         public ::testing::WithParamInterface<Recuperacao> {};

TEST_P(RecuperacaoTeste, ConsultaDevolveAVendaGuardada) {
  const Recuperacao& p = GetParam();
  satsim::ConfiguracaoSimulador c;
  c.falha.modo = p.chegada == Chegada::nunca ? satsim::ModoFalha::silencio
                                             : satsim::ModoFalha::atraso;
  // 8700 ms is past the 8000 ms limit of a sale. With durante the query goes out at about 8000 and
  // the answer comes during its wait; with antes the test sleeps until 9500, when it has already
  // come.
  c.falha.atrasoMs = 8700;
  c.falha.primeira = c.falha.ultima = 1;
  auto& sat = Inicia("COM3", std::move(c));
  ASSERT_TRUE(lib_.BuscaComandos());
  lib_.AbreSerialSAT(3, 0, 0, 0, 0);

  // Taken before the sale, because the 9500 ms below count from its start and not from the
  // timeout.
  const auto inicio = Relogio::now();
  lib_.EnviarDadosVenda(301, kCodigo, VendaExemplo(3).c_str());
  ASSERT_EQ(lib_.Codigo(), 32768);
  // The host saw a timeout, yet the device completed the sale; its key is what the recovered reply
  // must carry.
  ASSERT_TRUE(sat.UltimaVenda().has_value());
  // The late answer is gone, unseen, before the query is written.
  if (p.chegada == Chegada::antes)
    std::this_thread::sleep_until(inicio + 9500ms);

  const std::string resposta =
      p.porNumero ? lib_.ConsultarNumeroSessao(302, kCodigo, 301)
                  : lib_.ConsultarUltimaSessaoFiscal(302, kCodigo);
  EXPECT_EQ(lib_.Codigo(), 0);
  const std::vector<std::string> campos = CamposResposta(resposta);
  ASSERT_EQ(campos.size(), 12u) << resposta.substr(0, 120);
  // The stored reply keeps the sale's session 301 although the query is 302, so the library must
  // let these two queries return a session other than their own.
  EXPECT_EQ(campos[0], "000301");
  EXPECT_EQ(campos[1], "06000");
  EXPECT_EQ(campos[8], "CFe" + sat.UltimaVenda()->chave);
  if (!p.porNumero) {
    const std::string cfe = lib_.Base64ToAscii();
    EXPECT_EQ(cfe.substr(cfe.size() - 6), "</CFe>");
    EXPECT_NE(cfe.find(sat.UltimaVenda()->chave), std::string::npos);
  }
  // A plain query afterwards shows that nothing of the sale is left over to be taken for the next
  // reply.
  EXPECT_EQ(std::string(lib_.ConsultarSAT(303)).substr(0, 13), "000303|08000|");
}

const Recuperacao kRecuperacoes[] = {
    {"ultima_durante", Chegada::durante, false},
    {"ultima_antes", Chegada::antes, false},
    {"ultima_nunca", Chegada::nunca, false},
    {"numero_durante", Chegada::durante, true},
    {"numero_antes", Chegada::antes, true},
    {"numero_nunca", Chegada::nunca, true},
};

INSTANTIATE_TEST_SUITE_P(Venda, RecuperacaoTeste,
                         ::testing::ValuesIn(kRecuperacoes),
                         [](const ::testing::TestParamInfo<Recuperacao>& i) {
                           return i.param.nome;
                         });

class LimiteInteiroTeste : public Ambiente {};

// A limit counted in whole calendar seconds would depend on where in the second the call starts.
// Five starts 200 ms apart would expose that, as 1600 ms must fit into 2 s from each of them.
TEST_F(LimiteInteiroTeste,
       RespostaA1600msDe2sAceitaEmQualquerMomentoDoSegundo) {
  satsim::ConfiguracaoSimulador c;
  c.falha.modo = satsim::ModoFalha::atraso;
  c.falha.atrasoMs = 1600;
  Inicia("COM3", std::move(c));
  lib_.AbreSerialSAT(3, 0, 0, 0, 0);
  for (int32_t k = 0; k < 5; ++k) {
    // Start k fifths into a second of the calendar clock.
    const auto agora = std::chrono::system_clock::now().time_since_epoch();
    const auto segundo =
        std::chrono::duration_cast<std::chrono::seconds>(agora);
    // Sleeps to the next full second plus k times 200 ms. At 12.35 s with k = 2 that is 12 + 1 +
    // 0.4 - 12.35 = 1.05 s, which wakes at 13.4; the added second keeps the result positive.
    std::this_thread::sleep_for(segundo + 1s + k * 200ms - agora);
    const std::string resposta = lib_.ConsultarSAT(10 + k);
    EXPECT_EQ(lib_.Codigo(), 0) << k;
    EXPECT_EQ(resposta, Sessao(10 + k) + "|08000|SAT em Opera\xe7\xe3o|0000|");
  }
}

}  // namespace
