// The process-wide lock: a critical section, which the owning thread may
// enter again.
#include <cstdlib>

#include "platform/win32/windows_porta.h"

namespace {

// Allocated and initialised once, then kept until the process ends: a thread
// of the host may still hold it while the DLL is being unloaded.
CRITICAL_SECTION* Trava = nullptr;

}  // namespace

void PlataformaCriaTrava() {
  if (Trava != nullptr) return;
  Trava =
      static_cast<CRITICAL_SECTION*>(std::calloc(1, sizeof(CRITICAL_SECTION)));
  if (Trava != nullptr) InitializeCriticalSection(Trava);
}

void PlataformaEntraTrava() {
  if (Trava != nullptr) EnterCriticalSection(Trava);
}

void PlataformaSaiTrava() {
  if (Trava != nullptr) LeaveCriticalSection(Trava);
}
