// The status reply's figures and the metrics a chain alerts on, run on
// Linux and under Wine (the 32-bit build reads dates past 2038 as the
// 64-bit one does): the calendar's arithmetic, the memory's sizes, the
// quantiles of the hour's chart, each checkout's failures and refusals, and
// the series of /metrics from a status reply.
#include <gtest/gtest.h>

#include <string>

#include "datas.h"
#include "dispositivos.h"
#include "servidor.h"
#include "status_sat.h"

namespace satrede {
namespace {

// Days count from 1970-01-01 as day 0, and dates that do not exist must give nullopt rather than
// roll over into the next month.
TEST(Datas, DiasESegundosDe1970Ate2099) {
  struct Caso {
    const char* data;
    std::optional<int64_t> dias;
  };
  // The rows cover a leap day in a century year (2000), both sides of the 32-bit limit in January
  // 2038 and the step from 2099 to 2100. The refused ones are 29 February of a common year, day 31
  // of April, month 13, seven digits, a letter O in place of a zero, and an empty text.
  const Caso casos[] = {
      {"19700101", 0},
      {"20000229", 11016},
      {"20380119", 24855},
      {"20380120", 24856},
      {"20560101", 31411},
      {"20991231", 47481},
      {"21000101", 47482},
      {"20270229", std::nullopt},
      {"20270431", std::nullopt},
      {"20271301", std::nullopt},
      {"2027010", std::nullopt},
      {"2027O101", std::nullopt},
      {"", std::nullopt},
  };
  for (const Caso& c : casos) EXPECT_EQ(DiasDeData(c.data), c.dias) << c.data;
  // 24855 days * 86400 + 11648 s (03:14:08) = 2147483648, one more than a signed 32-bit integer
  // holds, so a narrow intermediate value would fail here.
  EXPECT_EQ(SegundosDeDataHora("20380119031408"), int64_t{2147483648});
  EXPECT_EQ(SegundosDeDataHora("20991231235959"),
            int64_t{47481} * 86400 + 86399);
  // In order: hour 24, minute 60, thirteen digits, a trailing space and day 32. The text must be
  // exactly fourteen digits, each part in its range.
  for (const char* ruim : {"20380119241408", "20380119036008", "2038011903140",
                           "20380119031408 ", "20380132031408"})
    EXPECT_EQ(SegundosDeDataHora(ruim), std::nullopt) << ruim;
  // The division rounds down, not towards zero: one second before 1970 belongs to day -1, where
  // plain integer division would give 0.
  EXPECT_EQ(DiaDeSegundos(-1), -1);
  EXPECT_EQ(DiaDeSegundos(86399), 0);
  EXPECT_EQ(DiaDeSegundos(int64_t{47481} * 86400 + 5), 47481);
}

TEST(Status, TamanhosDaMemoria) {
  struct Caso {
    const char* texto;
    std::optional<double> bytes;
  };
  // Units are powers of 1024 in either case, the decimal mark may be a comma or a point, and
  // spaces around the number and the unit are optional. A missing number or unit, an unknown unit,
  // a second comma, a comma with no digit after it and a minus sign are each refused.
  const Caso casos[] = {
      {"260 MB", 260.0 * 1024 * 1024},
      {"4 GB", 4.0 * 1024 * 1024 * 1024},
      {"1,5 GB", 1.5 * 1024 * 1024 * 1024},
      {"0.5 kb", 512},
      {"512KB", 512.0 * 1024},
      {" 12 B ", 12},
      {"2 TB", 2.0 * 1024 * 1024 * 1024 * 1024},
      {"", std::nullopt},
      {"MB", std::nullopt},
      {"260", std::nullopt},
      {"260 XB", std::nullopt},
      {"1,5,0 GB", std::nullopt},
      {"1, GB", std::nullopt},
      {"-3 MB", std::nullopt},
      {"ALTO", std::nullopt},
  };
  for (const Caso& c : casos) EXPECT_EQ(LeTamanho(c.texto), c.bytes) << c.texto;
}

// A status reply whose fields 6 to 28 are the defaults, some changed.
std::string Resposta(std::map<std::string, std::string> mudados) {
  // Kept past the table: a temporary's pointer would dangle once it is made.
  static const std::string kUltimoCfe(44, '0');
  // The order of this table is the order of the fields in the reply, since LeStatus gets no names,
  // only positions. Moving a row shifts every figure after it.
  const std::pair<const char*, const char*> campos[] = {
      {"NSERIE", "900004019"},
      {"TIPO_LAN", "DHCP"},
      {"LAN_IP", "192.168.0.10"},
      {"LAN_MAC", "02:53:41:00:40:19"},
      {"LAN_MASK", "255.255.255.0"},
      {"LAN_GW", "192.168.0.1"},
      {"LAN_DNS_1", "8.8.8.8"},
      {"LAN_DNS_2", "8.8.4.4"},
      {"STATUS_LAN", "CONECTADO"},
      {"NIVEL_BATERIA", "ALTO"},
      {"MT_TOTAL", "4 GB"},
      {"MT_USADA", "1,2 GB"},
      {"DH_ATUAL", "20450615120130"},
      {"VER_SB", "01.00.00"},
      {"VER_LAYOUT", "00.08"},
      {"ULTIMO_CF_E_SAT", kUltimoCfe.c_str()},
      {"LISTA_INICIAL", "0"},
      {"LISTA_FINAL", "0"},
      {"DH_CFE", ""},
      {"DH_ULTIMA", "20450606120000"},
      {"CERT_EMISSAO", "20450101"},
      {"CERT_VENCIMENTO", "20560101"},
      {"ESTADO_OPERACAO", "0"},
  };
  // Five fields come first, the last two empty. The loop puts a separator before each value, so
  // NSERIE becomes field 6.
  std::string r = "000123|10000|Resposta com sucesso||";
  for (const auto& [nome, valor] : campos) {
    // A name in mudados that is not in the table changes nothing and raises no error, so a
    // misspelt one would leave the default in place.
    const auto m = mudados.find(nome);
    r += "|" + (m != mudados.end() ? m->second : std::string(valor));
  }
  return r;
}

// A fixed moment, noon local time and 15:00 UTC, so the figures below do not depend on the day the
// tests run.
Agora Meio2045() {
  Agora a;
  a.local = *SegundosDeDataHora("20450615120000");
  a.utc = a.local + 3 * 3600;  // UTC-3
  return a;
}

TEST(Status, FigurasDaResposta) {
  const auto st = LeStatus(Resposta({}), "UTF-8", Meio2045(), "h");
  ASSERT_TRUE(st);
  EXPECT_EQ(st->campos.at("NSERIE"), "900004019");
  EXPECT_EQ(st->instanteUtc, Meio2045().utc);
  // DH_ATUAL reads 12:01:30 against our 12:00:00: the device is 90 s ahead.
  EXPECT_EQ(st->diferencaRelogioS, 90);
  // Measured between two readings of the device's own clock, DH_ULTIMA and DH_ATUAL, so its 90 s
  // of error cancel out. Against our noon the age would be exactly 9 days.
  EXPECT_EQ(st->idadeSefazS, 9 * 86400 + 90);
  EXPECT_EQ(st->diasCertificado,
            *DiasDeData("20560101") - *DiasDeData("20450615"));
  ASSERT_TRUE(st->memoriaUsada);
  // 1,2 GB used of 4 GB in total: 1.2 / 4 = 0.3, a ratio and not a percentage.
  EXPECT_NEAR(*st->memoriaUsada, 0.3, 1e-9);
  EXPECT_EQ(st->estadoOperacao, 0);
  // The age grows with the time passed since the reply, on a steady clock.
  EXPECT_EQ(IdadeSefaz(*st, st->recebido + std::chrono::seconds(30)),
            9 * 86400 + 120);

  // Fields it cannot read leave their figures out, and nothing else.
  const auto ruim = LeStatus(Resposta({{"DH_ULTIMA", ""},
                                       {"MT_USADA", "muito"},
                                       {"CERT_VENCIMENTO", "20560231"},
                                       {"ESTADO_OPERACAO", "9"}}),
                             "UTF-8", Meio2045(), "h");
  ASSERT_TRUE(ruim);
  // Each of the four changed fields fails in its own way: empty, no size, 31 February, and a state
  // outside those accepted.
  EXPECT_FALSE(ruim->idadeSefazS);
  EXPECT_FALSE(ruim->memoriaUsada);
  EXPECT_FALSE(ruim->diasCertificado);
  EXPECT_FALSE(ruim->estadoOperacao);
  EXPECT_EQ(ruim->diferencaRelogioS, 90);
  // A clock behind ours: a negative difference.
  const auto atras = LeStatus(Resposta({{"DH_ATUAL", "20450615115000"},
                                        {"MT_TOTAL", "0 MB"},
                                        {"ESTADO_OPERACAO", "2"}}),
                              "UTF-8", Meio2045(), "h");
  ASSERT_TRUE(atras);
  EXPECT_EQ(atras->diferencaRelogioS, -600);
  EXPECT_FALSE(atras->memoriaUsada);  // no total: no ratio
  EXPECT_EQ(atras->estadoOperacao, 2);

  // Code 10001 is a refusal and carries none of the status fields, so there is no status at all
  // rather than one with its figures left out.
  EXPECT_FALSE(
      LeStatus("000123|10001|C\xf3"
               "digo de ativa\xe7\xe3o inv\xe1lido||",
               "WINDOWS-1252", Meio2045(), "h"));
}

TEST(Atividade, QuantisDeFaixasFixas) {
  // One slot more than there are bounds: the extra one counts durations past the last bound.
  uint32_t c[kNumeroFaixas + 1] = {};
  // With no samples the answer is 0, so a quiet minute gives a number and no division by zero.
  EXPECT_EQ(Quantil(c, 0.5), 0);
  c[FaixaDe(0.003)] = 10;  // all in the first bucket, 0 to 5 ms
  // The fifth of ten samples lies halfway through the bucket, 0.005 * 5 / 10 = 0.0025: samples are
  // taken as spread evenly across it.
  EXPECT_DOUBLE_EQ(Quantil(c, 0.5), 0.0025);
  c[FaixaDe(0.003)] = 0;
  c[FaixaDe(0.2)] = 50;  // 0.1 to 0.25 s
  c[FaixaDe(0.7)] = 50;  // 0.5 to 1 s
  // Rank 50 of 100 uses up the lower bucket exactly, which gives its upper bound.
  EXPECT_DOUBLE_EQ(Quantil(c, 0.5), 0.25);
  // Rank 95 is 45 samples into the 50 of the second bucket: 0.5 + 0.5 * 45 / 50 = 0.95.
  EXPECT_DOUBLE_EQ(Quantil(c, 0.95), 0.5 + 0.5 * 45 / 50);
  uint32_t longe[kNumeroFaixas + 1] = {};
  longe[FaixaDe(5000)] = 3;  // past every bound: the last bound
  EXPECT_EQ(FaixaDe(5000), kNumeroFaixas);
  // The extra slot has no upper bound to interpolate towards, so the last bound, 1800 s, stands
  // for anything longer.
  EXPECT_DOUBLE_EQ(Quantil(longe, 0.95), 1800);
}

TEST(Atividade, FalhasERecusasPorCaixa) {
  Atividade a;
  const Agora agora = Meio2045();
  // transporte false stands for a command that got no answer, so its code is left empty.
  auto registra = [&](int caixa, const char* funcao, bool transporte,
                      const char* codigo, Agora quando) {
    Resultado r;
    r.caixa = caixa;
    r.funcao = funcao;
    r.transporte = transporte;
    r.codigo = codigo;
    r.mensagem = "texto";
    RegistraResultado(&a, r, quando, "hora");
  };
  registra(1, "EnviarDadosVenda", true, "06000", agora);
  registra(1, "EnviarDadosVenda", false, "", agora);
  registra(1, "EnviarDadosVenda", true, "06010", agora);
  registra(1, "EnviarDadosVenda", true, "06010", agora);
  registra(1, "CancelarUltimaVenda", true, "07007", agora);
  // This one counts among the checkout's commands and failures of the day, but gets no entry in
  // fiscal and does not replace the last function shown.
  registra(1, "ConsultarSAT", false, "", agora);  // not fiscal
  registra(-1, "ConsultarStatusOperacional", true, "10000", agora);
  ASSERT_EQ(a.caixas.size(), 1u);  // the poll is no checkout's
  const AtividadeCaixa& c = a.caixas.at(1);
  // falhas holds only the commands without an answer. Answers with a refusing code are counted by
  // code in recusas, and success, 06000, is not entered there.
  EXPECT_EQ(c.fiscal.at("EnviarDadosVenda").falhas, 1u);
  EXPECT_EQ(c.fiscal.at("EnviarDadosVenda").recusas.at("06010"), 2u);
  EXPECT_EQ(c.fiscal.at("EnviarDadosVenda").recusas.count("06000"), 0u);
  EXPECT_EQ(c.fiscal.at("CancelarUltimaVenda").recusas.at("07007"), 1u);
  EXPECT_EQ(c.fiscal.count("ConsultarSAT"), 0u);
  EXPECT_EQ(c.ultimaFuncao, "CancelarUltimaVenda");
  EXPECT_EQ(c.ultimoCodigo, "07007");
  EXPECT_EQ(c.comandosHoje, 6u);
  EXPECT_EQ(c.falhasHoje, 5u);  // two without an answer, three refused
  // The chart is a ring of 60 slots indexed by the minute number modulo 60. m is a reference, so
  // the checks after the next registra see the same slot rewritten.
  const Minuto& m = a.minutos[static_cast<size_t>((agora.utc / 60) % 60)];
  // Seven, against the checkout's six: the status poll with caixa -1 counts for the device's
  // minute.
  EXPECT_EQ(m.comandos, 7u);
  // The next local day starts the day's counts again; an hour later the
  // same slot of the chart holds only the new minute.
  Agora amanha = agora;
  // The two clocks are moved separately: a day of local time starts the daily counts again, while
  // 3600 s of UTC is 60 minutes and lands on the same slot.
  amanha.local += 86400;
  amanha.utc += 3600;
  registra(1, "EnviarDadosVenda", true, "06000", amanha);
  EXPECT_EQ(a.caixas.at(1).comandosHoje, 1u);
  EXPECT_EQ(a.caixas.at(1).falhasHoje, 0u);
  EXPECT_EQ(m.comandos, 1u);
  // The slot keeps its full minute number, which tells this minute from the one an hour earlier
  // that shared its index.
  EXPECT_EQ(m.minuto, amanha.utc / 60);
}

TEST(Metricas, SeriesDoStatusEDosCaixas) {
  Servico s;
  s.dispositivos.push_back(std::make_unique<Dispositivo>());
  Dispositivo& d = *s.dispositivos.back();
  d.cfg.base = "/hub/v1";
  // The status goes through LeStatus, as a real reply would, so the figures under test are derived
  // ones and not set by hand.
  d.status =
      LeStatus(Resposta({{"ESTADO_OPERACAO", "1"}}), "UTF-8", Meio2045(), "h");
  ASSERT_TRUE(d.status);
  Resultado r;
  r.caixa = 7;
  r.funcao = "EnviarDadosVenda";
  r.transporte = false;
  RegistraResultado(&d.atividade, r, Meio2045(), "h");
  // The same Resultado is used again: checkout 7 got no answer, checkout 8 got one with a refusing
  // code.
  r.caixa = 8;
  r.transporte = true;
  r.codigo = "06001";
  RegistraResultado(&d.atividade, r, Meio2045(), "h");
  const std::string m = TextoMetricas(s);
  // Looks for a whole line, with a newline on both sides, so that a value of 90 does not match
  // 900.
  const auto tem = [&](const std::string& linha) {
    return m.find("\n" + linha + "\n") != std::string::npos;
  };
  EXPECT_TRUE(tem("satrede_relogio_diferenca_segundos{base=\"/hub/v1\"} 90"))
      << m;
  EXPECT_TRUE(tem("satrede_bloqueado{base=\"/hub/v1\"} 1")) << m;
  EXPECT_TRUE(tem("satrede_estado_operacao{base=\"/hub/v1\"} 1")) << m;
  EXPECT_TRUE(tem("satrede_memoria_uso_razao{base=\"/hub/v1\"} 0.3")) << m;
  EXPECT_TRUE(
      tem("satrede_status_ultimo_sucesso_timestamp_seconds{base=\"/hub/"
          "v1\"} " +
          std::to_string(Meio2045().utc)))
      << m;
  // 9 * 86400 + 90 = 777690. The line's end is left open because the age goes on growing on the
  // steady clock between LeStatus and TextoMetricas.
  EXPECT_NE(
      m.find("\nsatrede_sefaz_comunicacao_idade_segundos{base=\"/hub/v1\"} "
             "777690"),
      std::string::npos)
      << m;
  EXPECT_TRUE(
      tem("satrede_caixa_falhas_total{base=\"/hub/v1\",caixa=\"7\","
          "funcao=\"EnviarDadosVenda\"} 1"))
      << m;
  // A refusal is no failure, yet the series is present at 0, so an alert has a starting value
  // before the first failure.
  EXPECT_TRUE(
      tem("satrede_caixa_falhas_total{base=\"/hub/v1\",caixa=\"8\","
          "funcao=\"EnviarDadosVenda\"} 0"))
      << m;
  EXPECT_TRUE(
      tem("satrede_caixa_recusas_total{base=\"/hub/v1\",caixa=\"8\","
          "funcao=\"EnviarDadosVenda\",codigo=\"06001\"} 1"))
      << m;
  EXPECT_TRUE(
      tem("satrede_certificado_dias{base=\"/hub/v1\"} " +
          std::to_string(*DiasDeData("20560101") - *DiasDeData("20450615"))))
      << m;
}

}  // namespace
}  // namespace satrede
