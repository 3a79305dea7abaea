/*
 * A point-of-sale host in plain C, as hosts are written: it loads
 * satqelmo.dll at run time, fetches the exports by their plain names and calls
 * them through its own __stdcall prototypes.
 *
 *   host_c.exe PORT SESSION
 *
 * Names COM<PORT>, sends ConsultarSAT with SESSION and prints the reply text
 * on one line. Exit status 0 when the device answered (error record code 0),
 * 1 when it did not, 2 when the DLL or an export is missing.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

typedef int(__stdcall* AbreSerialSATFn)(int, int, int, int, int);
typedef char*(__stdcall* ConsultarSATFn)(int);
typedef char*(__stdcall* CodigoErroFn)(char*);
typedef int(__stdcall* CloseSerialFn)(void);

int main(int argc, char** argv) {
  HMODULE dll;
  AbreSerialSATFn abre;
  ConsultarSATFn consulta;
  CodigoErroFn codigo_erro;
  CloseSerialFn fecha;
  char registro[804];
  int codigo;
  const char* resposta;

  if (argc != 3) {
    fprintf(stderr, "uso: host_c PORTA SESSAO\n");
    return 2;
  }
  dll = LoadLibraryA("satqelmo.dll");
  if (dll == NULL) {
    fprintf(stderr, "satqelmo.dll: erro %lu\n", GetLastError());
    return 2;
  }
  abre = (AbreSerialSATFn)(void*)GetProcAddress(dll, "AbreSerialSAT");
  consulta = (ConsultarSATFn)(void*)GetProcAddress(dll, "ConsultarSAT");
  codigo_erro = (CodigoErroFn)(void*)GetProcAddress(dll, "CodigoErro");
  fecha = (CloseSerialFn)(void*)GetProcAddress(dll, "CloseSerial");
  if (!abre || !consulta || !codigo_erro || !fecha) {
    fprintf(stderr, "satqelmo.dll: export ausente\n");
    return 2;
  }

  abre(atoi(argv[1]), 0, 0, 0, 0);
  resposta = consulta(atoi(argv[2]));
  printf("%s\n", resposta);
  codigo_erro(registro);
  memcpy(&codigo, registro, sizeof codigo);
  fecha();
  FreeLibrary(dll);
  return codigo == 0 ? 0 : 1;
}
