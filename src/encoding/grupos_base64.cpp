/*
 * Decodes sixteen-character blocks into twelve bytes each, testing a block's four groups before
 * storing any of it.
 */
#include "encoding/grupos_base64.h"

std::size_t DecodificaBlocosPortavel(const unsigned char* p, std::size_t n,
                                     unsigned char* saida) {
  std::size_t i = 0;
  for (; i < n; ++i, p += 16, saida += 12) {
    const std::uint32_t g0 = Grupo(p), g1 = Grupo(p + 4), g2 = Grupo(p + 8),
                        g3 = Grupo(p + 12);
    if ((g0 | g1 | g2 | g3) & kForaDoAlfabeto) break;
    EscreveGrupoLargo(saida, g0);
    EscreveGrupoLargo(saida + 3, g1);
    EscreveGrupoLargo(saida + 6, g2);
    // A wide store here would touch saida[12], past the block.
    EscreveGrupo(saida + 9, g3);
  }
  return i;
}
