// The calendar clock and the zone's offset on POSIX: time and localtime_r's
// tm_gmtoff, over a time_t that must then be 64-bit.
#include "sim/plataforma/relogio.h"

#include <time.h>

namespace satsim {

static_assert(sizeof(time_t) >= 8, "a 32-bit time_t ends in January 2038");

Instante RelogioSistema() { return static_cast<Instante>(time(nullptr)); }

std::int64_t DesvioLocal(Instante t) {
  const time_t s = static_cast<time_t>(t);
  tm local{};
  if (localtime_r(&s, &local) == nullptr) return 0;
  return local.tm_gmtoff;
}

}  // namespace satsim
