// The calendar clock and the zone's offset on Windows: FILETIME's 64-bit
// count of 100 ns from 1601, and the zone's rules applied to a SYSTEMTIME;
// no time_t (32 bits wide in the i686 builds).
#include <windows.h>

#include "calendario.h"
#include "plataforma/plataforma.h"

namespace satrede {

namespace {

// 1970-01-01 in FILETIME's units.
constexpr std::int64_t kEpocaUnix = 116444736000000000;
constexpr std::int64_t kPorMs = 10000;

std::int64_t SegundosDoSistema(const SYSTEMTIME& s) {
  return SegundosDaData(
             {s.wYear, s.wMonth, s.wDay, s.wHour, s.wMinute, s.wSecond})
      .count();
}

}  // namespace

std::int64_t RelogioCalendarioMs() {
  FILETIME f;
  GetSystemTimeAsFileTime(&f);
  const std::int64_t n =
      (static_cast<std::int64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
  return (n - kEpocaUnix) / kPorMs;
}

std::int64_t DesvioLocalS(std::int64_t t) {
  const auto n = static_cast<std::uint64_t>(t * 1000 * kPorMs + kEpocaUnix);
  const FILETIME f{static_cast<DWORD>(n), static_cast<DWORD>(n >> 32)};
  SYSTEMTIME utc;
  SYSTEMTIME local;
  if (!FileTimeToSystemTime(&f, &utc) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
    return 0;
  return SegundosDoSistema(local) - SegundosDoSistema(utc);
}

}  // namespace satrede
