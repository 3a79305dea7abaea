// Naming and closing the port.
#include <cstdio>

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
  DefineNomePorta(nome);
  return 0;
}

extern "C" SATQELMO_EXPORT int32_t SATQELMO_API CloseSerial(void) {
  GuardaTravaComandos trava;
  return FechaPorta() ? 1 : 0;
}
