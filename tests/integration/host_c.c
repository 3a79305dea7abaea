/* A host written in C, as point-of-sale programs are: it loads the library
 * with dlopen, fetches the exports by name, names COM3 and asks the SAT for
 * its state. Prints the reply and the error code. */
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
  if (argc != 2) return 2;
  m = dlopen(argv[1], RTLD_NOW);
  if (m == NULL) {
    fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  abre = (AbreSerialSAT_t)dlsym(m, "AbreSerialSAT");
  consulta = (ConsultarSAT_t)dlsym(m, "ConsultarSAT");
  codigoErro = (CodigoErro_t)dlsym(m, "CodigoErro");
  if (abre == NULL || consulta == NULL || codigoErro == NULL) return 2;
  abre(3, 0, 0, 0, 0);
  printf("%s\n", consulta(1));
  codigoErro(registro);
  memcpy(&codigo, registro, sizeof codigo);
  printf("%d\n", (int)codigo);
  dlclose(m);
  return 0;
}
