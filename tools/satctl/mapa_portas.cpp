/*
 * Splits a port map block into entries, copying serial numbers and ports as text without checking
 * either.
 */
#include "mapa_portas.h"

namespace satctl {

std::vector<EntradaMapa> LeMapaPortas(std::string_view bloco) {
  std::vector<EntradaMapa> entradas;
  while (!bloco.empty()) {
    const std::size_t fim = bloco.find(';');
    const std::string_view peca = bloco.substr(0, fim);
    bloco.remove_prefix(fim == std::string_view::npos ? bloco.size() : fim + 1);
    if (peca.empty()) continue;
    // The first ':' divides the piece, so "9:1:2" gives serial "9" and port "1:2".
    const std::size_t dois = peca.find(':');
    if (dois == std::string_view::npos)
      entradas.push_back({std::string(peca), ""});
    else
      entradas.push_back({std::string(peca.substr(0, dois)),
                          std::string(peca.substr(dois + 1))});
  }
  return entradas;
}

}  // namespace satctl
