#include "plataforma/relogio.h"

#include <ctime>

namespace satrede {

static_assert(sizeof(std::time_t) >= 8, "a 64-bit time_t on POSIX builds");

Agora AgoraDoSistema() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm;
  localtime_r(&ts.tv_sec, &tm);
  Agora a;
  a.utc = static_cast<int64_t>(ts.tv_sec);
  a.local = a.utc + tm.tm_gmtoff;
  return a;
}

}  // namespace satrede
