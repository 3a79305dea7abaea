// The process-wide locks: critical sections, which the owning thread may
// enter again.
#include <cstdlib>

#include "platform/win32/windows_porta.h"

namespace {

// Allocated and initialised once, then kept until the process ends: a thread
// of the host may still hold one while the DLL is being unloaded.
CRITICAL_SECTION* Travas = nullptr;

CRITICAL_SECTION* Secao(Trava trava) {
  if (Travas == nullptr) return nullptr;
  return &Travas[trava == Trava::comandos ? 1 : 0];
}

}  // namespace

void PlataformaCriaTravas() {
  if (Travas != nullptr) return;
  Travas =
      static_cast<CRITICAL_SECTION*>(std::calloc(2, sizeof(CRITICAL_SECTION)));
  if (Travas == nullptr) return;
  InitializeCriticalSection(&Travas[0]);
  InitializeCriticalSection(&Travas[1]);
}

void PlataformaEntraTrava(Trava trava) {
  if (CRITICAL_SECTION* s = Secao(trava)) EnterCriticalSection(s);
}

void PlataformaSaiTrava(Trava trava) {
  if (CRITICAL_SECTION* s = Secao(trava)) LeaveCriticalSection(s);
}
