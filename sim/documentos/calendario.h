// Civil dates on 64-bit second counts, through <chrono>'s calendar: no
// time_t, whose width the platform picks (32 bits on Debian's i686 MinGW,
// which ends in January 2038).
#pragma once

#include <chrono>
#include <cstdint>

namespace satsim {

// Seconds from 1970-01-01 00:00:00, on every build 64 bits wide: UTC for the
// clock's readings, local time once the zone's offset is added.
using Instante = std::int64_t;

static_assert(sizeof(std::chrono::sys_seconds::rep) >= 8 &&
                  sizeof(std::chrono::days::rep) >= 8,
              "the calendar's counts must be 64-bit on every build");

struct DataCivil {
  int ano, mes, dia, hora, minuto, segundo;
};

constexpr DataCivil DataDoInstante(Instante t) {
  using namespace std::chrono;
  const sys_seconds s{seconds{t}};
  const sys_days dia = floor<days>(s);
  const year_month_day d{dia};
  const hh_mm_ss h{s - dia};
  return {static_cast<int>(d.year()),
          static_cast<int>(static_cast<unsigned>(d.month())),
          static_cast<int>(static_cast<unsigned>(d.day())),
          static_cast<int>(h.hours().count()),
          static_cast<int>(h.minutes().count()),
          static_cast<int>(h.seconds().count())};
}

constexpr Instante InstanteDaData(const DataCivil& d) {
  using namespace std::chrono;
  const sys_days dia{year{d.ano} / d.mes / d.dia};
  return (dia + hours{d.hora} + minutes{d.minuto} + seconds{d.segundo})
      .time_since_epoch()
      .count();
}

// The last second of 2099, and back: past 2038 on every build.
static_assert(InstanteDaData({2099, 12, 31, 23, 59, 59}) == 4102444799);
static_assert(DataDoInstante(4102444799).ano == 2099 &&
              DataDoInstante(4102444799).segundo == 59);

}  // namespace satsim
