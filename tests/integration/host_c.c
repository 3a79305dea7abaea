/* A host written in C, as point-of-sale programs are: it loads the library
 * with dlopen, fetches the exports by name, names COM3 and asks the SAT for
 * its state. Prints the reply and the error code.
 *
 * With "busca" after the library it names no port, so that the command goes
 * through the automatic search, and prints on standard error: its standard
 * output is left to the library's own lines. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

typedef int32_t (*AbreSerialSAT_t)(int32_t, int32_t, int32_t, int32_t, int32_t);
typedef char* (*ConsultarSAT_t)(int32_t);
typedef char* (*CodigoErro_t)(char*);

int main(int argc, char** argv) {
  void* m;
  AbreSerialSAT_t abre;
  ConsultarSAT_t consulta;
  CodigoErro_t codigoErro;
  char registro[804];
  int32_t codigo;
  int busca;
  FILE* saida;
  if (argc < 2 || argc > 3) return 2;
  busca = argc == 3 && strcmp(argv[2], "busca") == 0;
  if (argc == 3 && !busca) return 2;
  saida = busca ? stderr : stdout;
  m = dlopen(argv[1], RTLD_NOW);
  if (m == NULL) {
    fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  abre = (AbreSerialSAT_t)dlsym(m, "AbreSerialSAT");
  consulta = (ConsultarSAT_t)dlsym(m, "ConsultarSAT");
  codigoErro = (CodigoErro_t)dlsym(m, "CodigoErro");
  if (abre == NULL || consulta == NULL || codigoErro == NULL) return 2;
  if (!busca) abre(3, 0, 0, 0, 0);
  fprintf(saida, "%s\n", consulta(1));
  codigoErro(registro);
  memcpy(&codigo, registro, sizeof codigo);
  fprintf(saida, "%d\n", (int)codigo);
  dlclose(m);
  return 0;
}
