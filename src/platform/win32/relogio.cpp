// The calendar clock and the local time.
#include <ctime>

#include "platform/win32/windows_porta.h"

std::int64_t PlataformaRelogioSegundos() {
  return static_cast<std::int64_t>(std::time(nullptr));
}

HoraLocal PlataformaHoraLocal() {
  SYSTEMTIME agora{};
  GetLocalTime(&agora);
  return {agora.wDay,    agora.wMonth,  agora.wYear,        agora.wHour,
          agora.wMinute, agora.wSecond, agora.wMilliseconds};
}
