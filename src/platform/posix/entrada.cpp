// The shared object's entry point: the core's load and unload steps when
// the library is loaded into a process and unloaded from it.
#include "platform/plataforma.h"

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
}

}  // namespace
