// The calendar clock and local time.
#include <time.h>

#include "platform/plataforma.h"

std::int64_t PlataformaRelogioSegundos() {
  return static_cast<std::int64_t>(time(nullptr));
}

HoraLocal PlataformaHoraLocal() {
  timespec agora{};
  clock_gettime(CLOCK_REALTIME, &agora);
  tm local{};
  localtime_r(&agora.tv_sec, &local);
  return HoraLocal{local.tm_mday,
                   local.tm_mon + 1,
                   local.tm_year + 1900,
                   local.tm_hour,
                   local.tm_min,
                   local.tm_sec,
                   static_cast<int>(agora.tv_nsec / 1000000)};
}
