// The device's calendar on 64-bit counts, past 2038 up to 2099: the civil
// arithmetic, the layouts of a CF-e's dates, and the platform's clock and
// zone. Built into satsim_test on Linux and, on its own, for both Windows
// targets, where tests/win32/run_simulador runs it under Wine.
#include "sim/documentos/calendario.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "sim/documentos/data_hora.h"
#include "sim/plataforma/relogio.h"

namespace {

using satsim::DataCivil;
using satsim::Instante;

constexpr Instante kDia = 86400;

struct Caso {
  Instante instante;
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
  return satsim::FormataDataCivil(d).timeStamp;
}

TEST(Calendario, DatasConhecidasNosDoisSentidos) {
  for (const Caso& c : kCasos) {
    EXPECT_EQ(Texto(satsim::DataDoInstante(c.instante)), Texto(c.data))
        << c.instante;
    EXPECT_EQ(satsim::InstanteDaData(c.data), c.instante) << Texto(c.data);
  }
}

// Every day from 2038 to the end of 2099 follows the one before: a valid
// date, one day on, and back to the same count.
TEST(Calendario, CadaDiaDe2038a2099) {
  DataCivil antes = satsim::DataDoInstante(2145916800 - kDia);  // 2037-12-31
  for (Instante t = 2145916800; t <= 4102444799; t += kDia) {
    const DataCivil d = satsim::DataDoInstante(t + 45296);  // 12:34:56
    ASSERT_EQ(satsim::InstanteDaData(d), t + 45296);
    ASSERT_EQ(d.hora * 10000 + d.minuto * 100 + d.segundo, 123456);
    const bool novoMes = d.dia == 1;
    ASSERT_EQ(d.mes, novoMes ? antes.mes % 12 + 1 : antes.mes) << Texto(d);
    ASSERT_EQ(d.ano, novoMes && d.mes == 1 ? antes.ano + 1 : antes.ano);
    ASSERT_EQ(d.dia, novoMes ? 1 : antes.dia + 1) << Texto(d);
    antes = d;
  }
  EXPECT_EQ(Texto(antes), "20991231123456");
}

TEST(Calendario, LeiautesDoCFe) {
  const satsim::DataHora d =
      satsim::FormataDataCivil(satsim::DataDoInstante(4102444799));
  EXPECT_EQ(d.timeStamp, "20991231235959");
  EXPECT_EQ(d.data, "20991231");
  EXPECT_EQ(d.hora, "235959");
  EXPECT_EQ(d.anoMes, 9912);
}

// The platform's clock against the C library's, whose count still holds
// today on every build.
TEST(Calendario, RelogioDoSistema) {
  const Instante c = static_cast<Instante>(std::time(nullptr));
  EXPECT_LE(std::llabs(satsim::RelogioSistema() - c), 2);
}

// The zone's offset: a whole quarter of an hour, the same in 2050 and 2099
// as in 2027 on days far from any change of daylight saving; -3 h when TZ
// names São Paulo (without daylight saving since 2019).
TEST(Calendario, DesvioDoFusoAlemDe2038) {
  const char* fuso = std::getenv("TZ");
  for (const int mes : {1, 7}) {
    const auto instante = [mes](int ano) {
      return satsim::InstanteDaData({ano, mes, 15, 12, 0, 0});
    };
    const std::int64_t hoje = satsim::DesvioLocal(instante(2027));
    EXPECT_EQ(hoje % 900, 0);
    EXPECT_LE(std::llabs(hoje), 14 * 3600);
    for (const int ano : {2039, 2050, 2099}) {
      EXPECT_EQ(satsim::DesvioLocal(instante(ano)), hoje) << ano << "-" << mes;
      const satsim::DataHora d = satsim::FormataDataHora(instante(ano));
      EXPECT_EQ(d.anoMes, (ano % 100) * 100 + mes);
    }
    if (fuso != nullptr && std::string(fuso) == "America/Sao_Paulo") {
      EXPECT_EQ(hoje, -3 * 3600);
    }
  }
}

}  // namespace
