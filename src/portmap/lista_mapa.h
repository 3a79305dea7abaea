// The list block of GetMapaPortasSAT: "<serial>:<port>;" per device, in a
// 1024-byte block that the host owns.
#pragma once

#include <cstddef>

inline constexpr std::size_t kTamanhoMapa = 1024;

struct ListaMapa {
  char* bloco = nullptr;  // allocated with the first entry that fits
  std::size_t usado = 0;  // characters written, at most 1023
  // Once an entry does not fit, no later entry is written either, so that
  // the list stays whole entries in probing order.
  bool cheia = false;
  // The block could not be allocated: the list is none.
  bool semMemoria = false;
};

// Appends one entry. An entry that does not fit in what is left of the 1023
// characters is not written, nor is any after it.
void AcrescentaAoMapa(ListaMapa& lista, const char* numeroSerie,
                      const char* nomePorta);
