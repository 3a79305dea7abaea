// Naming and closing the port.
#include <cstdio>
#include <cstring>

#include "link/estado_porta.h"
#include "satqelmo.h"
#include "state/trava_comandos.h"

extern "C" SATQELMO_EXPORT int32_t SATQELMO_API AbreSerialSAT(int32_t porta,
                                                              int32_t, int32_t,
                                                              int32_t,
                                                              int32_t) {
  GuardaTravaComandos trava;
  char nome[16];
  std::snprintf(nome, sizeof nome, "COM%d", porta);
  // Another port than the open one: the open one is closed, so that the next
  // command goes to the device named. The same port stays open.
  if (EstadoPorta.PortaAberta == 1 &&
      std::strncmp(nome, EstadoPorta.NomePorta, sizeof nome) != 0)
    FechaPorta();
  DefineNomePorta(nome);
  return 0;
}

extern "C" SATQELMO_EXPORT int32_t SATQELMO_API CloseSerial(void) {
  GuardaTravaComandos trava;
  return FechaPorta() ? 1 : 0;
}
