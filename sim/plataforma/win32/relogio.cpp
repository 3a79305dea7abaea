// The calendar clock and the zone's offset on Windows: FILETIME's 64-bit
// count of 100 ns from 1601, and the zone's rules applied to a SYSTEMTIME;
// no time_t (32 bits wide in the i686 builds).
#include "sim/plataforma/relogio.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace satsim {

namespace {

// 1970-01-01 in FILETIME's units.
constexpr std::int64_t kEpocaUnix = 116444736000000000;
constexpr std::int64_t kPorSegundo = 10000000;

Instante InstanteDoSistema(const SYSTEMTIME& s) {
  return InstanteDaData(
      {s.wYear, s.wMonth, s.wDay, s.wHour, s.wMinute, s.wSecond});
}

}  // namespace

Instante RelogioSistema() {
  FILETIME f;
  GetSystemTimeAsFileTime(&f);
  const std::int64_t n =
      (static_cast<std::int64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
  return (n - kEpocaUnix) / kPorSegundo;
}

std::int64_t DesvioLocal(Instante t) {
  const std::uint64_t n =
      static_cast<std::uint64_t>(t * kPorSegundo + kEpocaUnix);
  const FILETIME f{static_cast<DWORD>(n), static_cast<DWORD>(n >> 32)};
  SYSTEMTIME utc;
  SYSTEMTIME local;
  if (!FileTimeToSystemTime(&f, &utc) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
    return 0;
  return InstanteDoSistema(local) - InstanteDoSistema(utc);
}

}  // namespace satsim
