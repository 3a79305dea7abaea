// The device's calendar clock and the system's time zone, 64-bit on every
// build: one file per platform (posix/, win32/), which CMake picks.
#pragma once

#include <cstdint>

#include "sim/documentos/calendario.h"

namespace satsim {

// Now, in seconds since 1970-01-01 00:00:00 UTC.
Instante RelogioSistema();

// The local time's offset from UTC at the instant `t` (daylight saving
// included), in seconds east of Greenwich.
std::int64_t DesvioLocal(Instante t);

}  // namespace satsim
