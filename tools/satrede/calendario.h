// Civil dates on 64-bit counts of days and seconds from 1970-01-01, in the
// Gregorian calendar (Howard Hinnant's days-from-civil algorithms, which
// C++20's <chrono> calendar follows; satrede builds as C++17): no time_t nor
// mktime, whose count is 32 bits wide in the i686 builds and ends in 2038.
#pragma once

#include <chrono>
#include <cstdint>

namespace satrede {

using Dias = std::chrono::duration<std::int64_t, std::ratio<86400>>;
using Segundos = std::chrono::duration<std::int64_t>;

static_assert(sizeof(Dias::rep) == 8 && sizeof(Segundos::rep) == 8,
              "the calendar's counts must be 64-bit on every build");

struct DataCivil {
  std::int64_t ano;
  int mes, dia, hora, minuto, segundo;
};

// The day of a date, counted from 1970-01-01.
constexpr Dias DiasDaData(std::int64_t ano, int mes, int dia) {
  ano -= mes <= 2;
  const std::int64_t era = (ano >= 0 ? ano : ano - 399) / 400;
  const std::int64_t anoDaEra = ano - era * 400;
  const std::int64_t diaDoAno =
      (153 * (mes > 2 ? mes - 3 : mes + 9) + 2) / 5 + dia - 1;
  const std::int64_t diaDaEra =
      anoDaEra * 365 + anoDaEra / 4 - anoDaEra / 100 + diaDoAno;
  return Dias{era * 146097 + diaDaEra - 719468};
}

constexpr Segundos SegundosDaData(const DataCivil& d) {
  return DiasDaData(d.ano, d.mes, d.dia) +
         Segundos{d.hora * 3600 + d.minuto * 60 + d.segundo};
}

// The date and time of a count of seconds from 1970-01-01 00:00:00.
constexpr DataCivil DataDoInstante(Segundos t) {
  const Dias dias = std::chrono::floor<Dias>(t);
  const std::int64_t resto = (t - dias).count();
  const std::int64_t z = dias.count() + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t diaDaEra = z - era * 146097;
  const std::int64_t anoDaEra =
      (diaDaEra - diaDaEra / 1460 + diaDaEra / 36524 - diaDaEra / 146096) / 365;
  const std::int64_t diaDoAno =
      diaDaEra - (365 * anoDaEra + anoDaEra / 4 - anoDaEra / 100);
  const std::int64_t m = (5 * diaDoAno + 2) / 153;
  const int mes = static_cast<int>(m < 10 ? m + 3 : m - 9);
  return {anoDaEra + era * 400 + (mes <= 2),
          mes,
          static_cast<int>(diaDoAno - (153 * m + 2) / 5 + 1),
          static_cast<int>(resto / 3600),
          static_cast<int>(resto / 60 % 60),
          static_cast<int>(resto % 60)};
}

// The last second of 2099, and back: past 2038 on every build.
static_assert(SegundosDaData({2099, 12, 31, 23, 59, 59}).count() == 4102444799);
static_assert(DataDoInstante(Segundos{4102444799}).ano == 2099 &&
              DataDoInstante(Segundos{4102444799}).dia == 31);

}  // namespace satrede
