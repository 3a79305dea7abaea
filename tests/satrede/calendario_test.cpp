// satrede's calendar on 64-bit counts, past 2038 up to 2099, and the
// platform's clock and zone: part of satrede_portavel_test, so that it runs
// on Linux and, under Wine, in both Windows builds.
#include "calendario.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>

#include "dispositivos.h"
#include "plataforma/plataforma.h"

namespace satrede {
namespace {

struct Caso {
  std::int64_t instante;
  DataCivil data;
};

constexpr Caso kCasos[] = {
    {0, {1970, 1, 1, 0, 0, 0}},
    {-1, {1969, 12, 31, 23, 59, 59}},
    {951825600, {2000, 2, 29, 12, 0, 0}},
    {2147483647, {2038, 1, 19, 3, 14, 7}},
    {2147483648, {2038, 1, 19, 3, 14, 8}},
    {2730585599, {2056, 7, 11, 23, 59, 59}},
    {3981312000, {2096, 2, 29, 0, 0, 0}},
    {4102444799, {2099, 12, 31, 23, 59, 59}},
};

std::string Texto(const DataCivil& d) {
  char t[32];
  std::snprintf(t, sizeof t, "%04lld%02d%02d%02d%02d%02d",
                static_cast<long long>(d.ano), d.mes, d.dia, d.hora, d.minuto,
                d.segundo);
  return t;
}

TEST(Calendario, DatasConhecidasNosDoisSentidos) {
  for (const Caso& c : kCasos) {
    EXPECT_EQ(Texto(DataDoInstante(Segundos{c.instante})), Texto(c.data))
        << c.instante;
    EXPECT_EQ(SegundosDaData(c.data).count(), c.instante) << Texto(c.data);
  }
}

// Every day from 2038 to the end of 2099 follows the one before: a valid
// date, one day on, and back to the same count.
TEST(Calendario, CadaDiaDe2038a2099) {
  DataCivil antes = DataDoInstante(Segundos{2145916800 - 86400});
  for (std::int64_t t = 2145916800; t <= 4102444799; t += 86400) {
    const DataCivil d = DataDoInstante(Segundos{t + 45296});  // 12:34:56
    ASSERT_EQ(SegundosDaData(d).count(), t + 45296);
    ASSERT_EQ(d.hora * 10000 + d.minuto * 100 + d.segundo, 123456);
    const bool novoMes = d.dia == 1;
    ASSERT_EQ(d.mes, novoMes ? antes.mes % 12 + 1 : antes.mes) << Texto(d);
    ASSERT_EQ(d.ano, novoMes && d.mes == 1 ? antes.ano + 1 : antes.ano);
    ASSERT_EQ(d.dia, novoMes ? 1 : antes.dia + 1) << Texto(d);
    antes = d;
  }
  EXPECT_EQ(Texto(antes), "20991231123456");
}

// The platform's clock against the C library's, whose count still holds
// today on every build.
TEST(Calendario, RelogioDoSistema) {
  const auto c = static_cast<std::int64_t>(std::time(nullptr));
  EXPECT_LE(std::llabs(RelogioCalendarioMs() / 1000 - c), 2);
}

// The zone's offset: a whole quarter of an hour, the same in 2050 and 2099
// as in 2027 on days far from any change of daylight saving; -3 h when TZ
// names São Paulo (without daylight saving since 2019).
TEST(Calendario, DesvioDoFusoAlemDe2038) {
  const char* fuso = std::getenv("TZ");
  for (const int mes : {1, 7}) {
    const auto instante = [mes](int ano) {
      return SegundosDaData({ano, mes, 15, 12, 0, 0}).count();
    };
    const std::int64_t hoje = DesvioLocalS(instante(2027));
    EXPECT_EQ(hoje % 900, 0);
    EXPECT_LE(std::llabs(hoje), 14 * 3600);
    for (const int ano : {2039, 2050, 2099})
      EXPECT_EQ(DesvioLocalS(instante(ano)), hoje) << ano << "-" << mes;
    if (fuso != nullptr && std::string(fuso) == "America/Sao_Paulo") {
      EXPECT_EQ(hoje, -3 * 3600);
    }
  }
}

// The health check's time: ISO 8601 with milliseconds and the offset, of
// today's local date.
TEST(Calendario, HoraIsoDeHoje) {
  const std::string h = HoraIso();
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      h, m,
      std::regex(
          R"((\d{4})-(\d\d)-(\d\d)T\d\d:\d\d:\d\d\.\d{3}([+-])(\d\d)(\d\d))")))
      << h;
  const std::int64_t desvio =
      (m[4] == "-" ? -1 : 1) * (std::stoi(m[5]) * 3600 + std::stoi(m[6]) * 60);
  const std::int64_t agora = RelogioCalendarioMs() / 1000;
  EXPECT_EQ(desvio, DesvioLocalS(agora));
  const DataCivil hoje = DataDoInstante(Segundos{agora + desvio});
  EXPECT_EQ(std::stoi(m[3]), hoje.dia) << h;  // ± a second across midnight
  EXPECT_EQ(std::stoi(m[1]), hoje.ano);
}

}  // namespace
}  // namespace satrede
