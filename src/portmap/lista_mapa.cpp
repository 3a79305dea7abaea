/*
 * Builds the list text in place, entry after entry, in a block allocated on first need; both
 * failure flags are sticky.
 */
#include "portmap/lista_mapa.h"

#include <cstring>

#include "platform/plataforma.h"

void AcrescentaAoMapa(ListaMapa& lista, const char* numeroSerie,
                      const char* nomePorta) {
  if (lista.cheia || lista.semMemoria) return;
  const std::size_t serie = std::strlen(numeroSerie);
  const std::size_t porta = std::strlen(nomePorta);
  const std::size_t entrada = serie + 1 + porta + 1;
  // One byte stays back for the terminator: with 1000 used, a 9-character serial and 12-character
  // port take 23 and just fit.
  if (entrada > kTamanhoMapa - 1 - lista.usado) {
    lista.cheia = true;
    return;
  }
  if (lista.bloco == nullptr) {
    lista.bloco = static_cast<char*>(PlataformaAlocaBlocoHost(kTamanhoMapa));
    if (lista.bloco == nullptr) {
      lista.semMemoria = true;
      return;
    }
  }
  char* fim = lista.bloco + lista.usado;
  std::memcpy(fim, numeroSerie, serie);
  fim[serie] = ':';
  std::memcpy(fim + serie + 1, nomePorta, porta);
  fim[serie + 1 + porta] = ';';
  lista.usado += entrada;
}
