// Trace text on the debugger-output channel (DebugView, a debugger, or
// Wine's +debugstr channel).
#include "platform/win32/windows_porta.h"

void PlataformaRastro(const char* texto) {
  OutputDebugStringA(texto != nullptr ? texto : "");
}
