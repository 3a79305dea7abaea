// The monotonic clock of the time limits, and the local time for the log.
#include "platform/win32/windows_porta.h"

namespace {

// GetTickCount wraps every 49.7 days; the wraps seen are counted so that the
// clock keeps rising. Only read where the library has no counter, and then
// under the command lock, like every other read of the clock.
std::int64_t TicksEstendidos() {
  static DWORD anterior = 0;
  static std::int64_t voltas = 0;
  const DWORD agora = GetTickCount();
  if (agora < anterior) ++voltas;
  anterior = agora;
  return (voltas << 32) + agora;
}

}  // namespace

// QueryPerformanceCounter runs on every Windows a shop runs (always from XP
// on); GetTickCount64 is missing on the oldest, so it is not used.
std::int64_t PlataformaRelogioMs() {
  LARGE_INTEGER frequencia, contador;
  if (!QueryPerformanceFrequency(&frequencia) || frequencia.QuadPart <= 0 ||
      !QueryPerformanceCounter(&contador))
    return TicksEstendidos();
  const std::int64_t f = frequencia.QuadPart;
  const std::int64_t c = contador.QuadPart;
  return c / f * 1000 + c % f * 1000 / f;
}

HoraLocal PlataformaHoraLocal() {
  SYSTEMTIME agora{};
  GetLocalTime(&agora);
  return {agora.wDay,    agora.wMonth,  agora.wYear,        agora.wHour,
          agora.wMinute, agora.wSecond, agora.wMilliseconds};
}
