// What the exchange targets share: the library loaded once over the scripted
// platform, and for each input a fresh script with COM3 named.
#pragma once

#include "link/estado_porta.h"
#include "plataforma_roteirizada.h"
#include "satqelmo.h"

inline void PreparaTroca() {
  static const bool carregada = (CarregaBiblioteca(), true);
  (void)carregada;
  ReiniciaRoteiro();
  EstadoPorta = RegistroEstadoPorta{};
  AbreSerialSAT(3, 0, 0, 0, 0);
}
