// Built while the library's header does not declare the port-mapping
// exports: the commands portas and porta are left out.
#include "mapa_portas.h"

namespace satctl {

const ExportacoesMapa* ExportacoesMapaPortas() { return nullptr; }

}  // namespace satctl
