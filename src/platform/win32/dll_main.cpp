// The DLL's entry point: the library's load and unload steps.
#include "platform/win32/windows_porta.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE /*modulo*/, DWORD motivo,
                               LPVOID /*reservado*/) {
  switch (motivo) {
    case DLL_PROCESS_ATTACH:
      CarregaBiblioteca();
      break;
    case DLL_PROCESS_DETACH:
      DescarregaBiblioteca();
      break;
    default:  // thread attach and detach: nothing to do
      break;
  }
  return TRUE;
}
