// The device's dates as text, read onto the 64-bit civil counts of
// calendario.h (never time_t): a 32-bit build reads dates past 2038 as a
// 64-bit one does. The device's dates carry no time zone, so a date and time
// of it is a count on its own civil clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace satrede {

// "AAAAMMDD": days since 1970-01-01; none for anything else, an impossible
// date (20270231) included.
std::optional<int64_t> DiasDeData(std::string_view aaaammdd);
// "AAAAMMDDHHMMSS": seconds since 1970-01-01 00:00:00 of the same clock.
std::optional<int64_t> SegundosDeDataHora(std::string_view aaaammddhhmmss);
// The day of a count of seconds, rounded down (before 1970 too).
int64_t DiaDeSegundos(int64_t segundos);

// The server's clock now, as UTC and on the local civil clock.
struct Agora {
  int64_t utc = 0;    // seconds since 1970-01-01 00:00:00 UTC
  int64_t local = 0;  // the same instant on the local civil clock
};
Agora AgoraDoSistema();

}  // namespace satrede
