// The process id, for the log lines that name the caller's process.
#include "platform/win32/windows_porta.h"

std::uint32_t PlataformaIdProcesso() { return GetCurrentProcessId(); }
