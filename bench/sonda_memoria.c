/* A bare host in C for the memory figures: it reads a sale from a file,
 * notes its resident memory, loads the library, names COM3, makes 20
 * ConsultarSAT, notes the resident memory again, sends the sale and notes the
 * peak. Prints "<before> <after the queries> <peak> <after the sale>" in KiB,
 * or a reason on standard error and a non-zero status. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef int32_t (*AbreSerialSAT_t)(int32_t, int32_t, int32_t, int32_t, int32_t);
typedef char* (*ConsultarSAT_t)(int32_t);
typedef char* (*EnviarDadosVenda_t)(int32_t, const char*, const char*);
typedef char* (*CodigoErro_t)(char*);

/* A "Vm...:" line of /proc/self/status, in KiB; -1 when missing. */
static long CampoStatus(const char* nome) {
  char linha[256];
  long valor = -1;
  size_t n = strlen(nome);
  FILE* f = fopen("/proc/self/status", "r");
  if (f == NULL) return -1;
  while (fgets(linha, sizeof linha, f) != NULL) {
    if (strncmp(linha, nome, n) == 0 && linha[n] == ':') {
      valor = strtol(linha + n + 1, NULL, 10);
      break;
    }
  }
  fclose(f);
  return valor;
}

static char* LeArquivo(const char* caminho) {
  FILE* f = fopen(caminho, "rb");
  char* texto;
  long n;
  if (f == NULL || fseek(f, 0, SEEK_END) != 0 || (n = ftell(f)) < 0) {
    if (f != NULL) fclose(f);
    return NULL;
  }
  rewind(f);
  texto = calloc((size_t)n + 1, 1);
  if (texto != NULL && fread(texto, 1, (size_t)n, f) != (size_t)n) {
    free(texto);
    texto = NULL;
  }
  fclose(f);
  return texto;
}

static int32_t Codigo(CodigoErro_t codigoErro) {
  char registro[804];
  int32_t codigo;
  codigoErro(registro);
  memcpy(&codigo, registro, sizeof codigo);
  return codigo;
}

int main(int argc, char** argv) {
  void* m;
  AbreSerialSAT_t abre;
  ConsultarSAT_t consulta;
  EnviarDadosVenda_t venda;
  CodigoErro_t codigoErro;
  char* textoVenda;
  long antes, consultas, pico, depois;
  int i;
  if (argc != 3) {
    fprintf(stderr, "uso: %s LIBSATQELMO VENDA\n", argv[0]);
    return 2;
  }
  textoVenda = LeArquivo(argv[2]);
  if (textoVenda == NULL) {
    fprintf(stderr, "%s: cannot read\n", argv[2]);
    return 2;
  }
  CampoStatus("VmRSS"); /* the first read sets up what the later ones use */
  antes = CampoStatus("VmRSS");
  m = dlopen(argv[1], RTLD_NOW);
  if (m == NULL) {
    fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  abre = (AbreSerialSAT_t)dlsym(m, "AbreSerialSAT");
  consulta = (ConsultarSAT_t)dlsym(m, "ConsultarSAT");
  venda = (EnviarDadosVenda_t)dlsym(m, "EnviarDadosVenda");
  codigoErro = (CodigoErro_t)dlsym(m, "CodigoErro");
  if (abre == NULL || consulta == NULL || venda == NULL || codigoErro == NULL)
    return 2;
  abre(3, 0, 0, 0, 0);
  for (i = 1; i <= 20; ++i) {
    consulta(i);
    if (Codigo(codigoErro) != 0) {
      fprintf(stderr, "ConsultarSAT %d failed: code %d\n", i,
              (int)Codigo(codigoErro));
      return 1;
    }
  }
  consultas = CampoStatus("VmRSS");
  venda(21, "12345678", textoVenda);
  if (Codigo(codigoErro) != 0) {
    fprintf(stderr, "EnviarDadosVenda failed: code %d\n",
            (int)Codigo(codigoErro));
    return 1;
  }
  pico = CampoStatus("VmHWM");
  depois = CampoStatus("VmRSS");
  printf("%ld %ld %ld %ld\n", antes, consultas, pico, depois);
  return 0;
}
