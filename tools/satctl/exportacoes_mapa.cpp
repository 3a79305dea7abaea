// Built when the library's header declares the port-mapping exports.
#include "mapa_portas.h"

namespace satctl {

const ExportacoesMapa* ExportacoesMapaPortas() {
  static constexpr ExportacoesMapa kExportacoes{&GetMapaPortasSAT,
                                                &GetPortaSAT};
  return &kExportacoes;
}

}  // namespace satctl
