/*
 * A point-of-sale host as a Visual Studio project builds it: satqelmo.h and
 * satqelmo.lib from the ready folder, no C runtime (built with clang-cl and
 * lld-link by tests/win32/host_msvc.sh; the few system calls come from
 * kernel32.dll).
 *
 *   host_msvc.exe PORT SESSION
 *
 * Names COM<PORT>, sends ConsultarSAT with SESSION and prints the reply text
 * on one line. Exit status 0 when the device answered (error record code 0),
 * 1 when it did not, 2 on bad arguments.
 */
#include "satqelmo.h"

__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long handle);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data,
                                              unsigned long size,
                                              unsigned long* written,
                                              void* overlapped);
__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);
__declspec(dllimport) char* __stdcall GetCommandLineA(void);

#define STD_OUTPUT ((unsigned long)-11)

static void escreve(const char* texto) {
  unsigned long n = 0, escritos = 0;
  while (texto[n] != '\0') ++n;
  WriteFile(GetStdHandle(STD_OUTPUT), texto, n, &escritos, 0);
}

/* The next whole number of the command line, after the program's name. */
static const char* numero(const char* p, int* valor, int* achou) {
  *valor = 0;
  *achou = 0;
  while (*p == ' ' || *p == '\t') ++p;
  while (*p >= '0' && *p <= '9') {
    *valor = *valor * 10 + (*p - '0');
    *achou = 1;
    ++p;
  }
  return p;
}

void inicio(void) {
  const char* p = GetCommandLineA();
  int porta, sessao, achouPorta, achouSessao, codigo;
  char registro[SATQELMO_TAMANHO_STATUS];
  const char* resposta;

  if (*p == '"') {
    ++p;
    while (*p != '\0' && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
  }
  p = numero(p, &porta, &achouPorta);
  p = numero(p, &sessao, &achouSessao);
  if (!achouPorta || !achouSessao) {
    escreve("uso: host_msvc PORTA SESSAO\n");
    ExitProcess(2);
  }

  AbreSerialSAT(porta, 0, 0, 0, 0);
  resposta = ConsultarSAT(sessao);
  escreve(resposta);
  escreve("\n");
  CodigoErro(registro);
  /* The record's code in the machine's byte order. */
  codigo = (unsigned char)registro[0] | (unsigned char)registro[1] << 8 |
           (unsigned char)registro[2] << 16 | (unsigned char)registro[3] << 24;
  CloseSerial();
  ExitProcess(codigo == 0 ? 0 : 1);
}
