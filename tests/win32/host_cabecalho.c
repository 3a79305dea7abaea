/*
 * A C host built the way the shipped files allow: it includes satqelmo.h and
 * links the import library, so satqelmo.dll is bound when the program loads.
 *
 *   host_cabecalho.exe PORT SESSION
 *
 * Prints the ConsultarSAT reply on one line; exit status 0 when the device
 * answered.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "satqelmo.h"

int main(int argc, char** argv) {
  char registro[SATQELMO_TAMANHO_STATUS];
  int32_t codigo;

  if (argc != 3) {
    fprintf(stderr, "uso: host_cabecalho PORTA SESSAO\n");
    return 2;
  }
  AbreSerialSAT(atoi(argv[1]), 0, 0, 0, 0);
  printf("%s\n", ConsultarSAT(atoi(argv[2])));
  CodigoErro(registro);
  memcpy(&codigo, registro, sizeof codigo);
  CloseSerial();
  return codigo == 0 ? 0 : 1;
}
