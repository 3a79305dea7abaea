/*
 * A host built against an installed satqelmo, with nothing but what the
 * installation gives it: satqelmo.h and the library, found through pkg-config
 * or find_package. It needs no device: it asks for two session numbers.
 * Prints them; exit status 0 when both are in range and they differ.
 */
#include <stdint.h>
#include <stdio.h>

#include "satqelmo.h"

static int no_intervalo(int32_t n) { return n >= 0 && n <= 33767; }

int main(void) {
  int32_t primeiro = GeraNumeroSessao();
  int32_t segundo = GeraNumeroSessao();
  printf("%d %d\n", (int)primeiro, (int)segundo);
  return no_intervalo(primeiro) && no_intervalo(segundo) && primeiro != segundo
             ? 0
             : 1;
}
