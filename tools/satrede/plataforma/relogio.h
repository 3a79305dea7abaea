// The server's clock as 64-bit counts, whatever the width of time_t.
#pragma once

#include <cstdint>

namespace satrede {

struct Agora {
  int64_t utc = 0;    // seconds since 1970-01-01 00:00:00 UTC
  int64_t local = 0;  // the same instant on the local civil clock
};
Agora AgoraDoSistema();

}  // namespace satrede
