// The DLL's entry point: the library's load and unload steps.
#include "platform/win32/windows_porta.h"

// The C++ runtime is linked into the DLL: its emergency exception pool is the
// DLL's own and would stay allocated after a FreeLibrary.
namespace __gnu_cxx {
void __freeres() noexcept;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE /*modulo*/, DWORD motivo,
                               LPVOID /*reservado*/) {
  switch (motivo) {
    case DLL_PROCESS_ATTACH:
      CarregaBiblioteca();
      break;
    case DLL_PROCESS_DETACH:
      DescarregaBiblioteca();
      __gnu_cxx::__freeres();
      break;
    default:  // thread attach and detach: nothing to do
      break;
  }
  return TRUE;
}
