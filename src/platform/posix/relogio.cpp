// The monotonic clock of the time limits, and local time for the log.
#include <time.h>

#include "platform/plataforma.h"

// The log's date goes through localtime_r: a 32-bit time_t would end it in
// January 2038. (Windows reads it from GetLocalTime, without time_t.)
static_assert(sizeof(time_t) >= 8, "a 32-bit time_t ends in January 2038");

std::int64_t PlataformaRelogioMs() {
  timespec agora{};
  clock_gettime(CLOCK_MONOTONIC, &agora);
  // Widened before the product, so a 32-bit time_t cannot overflow; the nanoseconds are cut, not
  // rounded: 12 s and 345678901 ns give 12345.
  return static_cast<std::int64_t>(agora.tv_sec) * 1000 +
         agora.tv_nsec / 1000000;
}

HoraLocal PlataformaHoraLocal() {
  timespec agora{};
  clock_gettime(CLOCK_REALTIME, &agora);
  tm local{};
  localtime_r(&agora.tv_sec, &local);
  // tm counts months from 0 and years from 1900: tm_mon 0 with tm_year 125 becomes 1 and 2025.
  return HoraLocal{local.tm_mday,
                   local.tm_mon + 1,
                   local.tm_year + 1900,
                   local.tm_hour,
                   local.tm_min,
                   local.tm_sec,
                   static_cast<int>(agora.tv_nsec / 1000000)};
}
