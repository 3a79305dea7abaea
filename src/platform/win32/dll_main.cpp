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
    case DLL_PROCESS_ATTACH: {
      // Pinned: FreeLibrary leaves the DLL loaded until the process ends, so
      // that a host thread still inside a command never runs unmapped code.
      HMODULE fixado = nullptr;
      GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                             GET_MODULE_HANDLE_EX_FLAG_PIN,
                         reinterpret_cast<LPCSTR>(&DllMain), &fixado);
      CarregaBiblioteca();
      break;
    }
    case DLL_PROCESS_DETACH:
      // Only as the process ends: the DLL is pinned.
      DescarregaBiblioteca();
      __gnu_cxx::__freeres();
      break;
    default:  // thread attach and detach: nothing to do
      break;
  }
  return TRUE;
}
