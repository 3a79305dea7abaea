// The calendar clock and the zone's offset on POSIX: clock_gettime and
// localtime_r's tm_gmtoff, over a time_t that must then be 64-bit.
#include <time.h>

#include "plataforma/plataforma.h"

namespace satrede {

static_assert(sizeof(time_t) >= 8, "a 32-bit time_t ends in January 2038");

std::int64_t RelogioCalendarioMs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::int64_t DesvioLocalS(std::int64_t t) {
  const time_t s = static_cast<time_t>(t);
  tm local{};
  if (localtime_r(&s, &local) == nullptr) return 0;
  return local.tm_gmtoff;
}

}  // namespace satrede
