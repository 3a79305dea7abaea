// The shared object's entry point: the core's load and unload steps when
// the library is loaded into a process and unloaded from it.
#include "platform/plataforma.h"

// The C++ runtime is linked into the library: its emergency exception pool
// is the library's own and would stay allocated after an unload.
namespace __gnu_cxx {
void __freeres() noexcept;
}

namespace {

__attribute__((constructor)) void AoCarregar() {
  try {
    CarregaBiblioteca();
  } catch (...) {
  }
}

__attribute__((destructor)) void AoDescarregar() {
  try {
    DescarregaBiblioteca();
  } catch (...) {
  }
  __gnu_cxx::__freeres();
}

}  // namespace
