// The port-mapping exports, when the library has them, and the map block
// they return.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "satqelmo.h"

namespace satctl {

struct ExportacoesMapa {
  char*(SATQELMO_API* mapa)(const char* codigoAtivacao);
  char*(SATQELMO_API* porta)(const char* numeroSerie, std::int32_t numeroSessao,
                             const char* codigoAtivacao);
};

// GetMapaPortasSAT and GetPortaSAT, or null when the library's header does
// not declare them (the build then leaves the commands out).
const ExportacoesMapa* ExportacoesMapaPortas();

struct EntradaMapa {
  std::string numeroSerie;
  std::string porta;
};

// The entries of a map block, "<serial>:<port>;" one after the other. A
// piece without ':' is a serial number with no port; a last piece without
// its ';' (a block cut at its size) is kept as it stands.
std::vector<EntradaMapa> LeMapaPortas(std::string_view bloco);

}  // namespace satctl
