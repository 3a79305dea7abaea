/*
 * A point-of-sale host in C: it includes satqelmo.h, links the import
 * library, and Windows loads satqelmo.dll, by that name, from the
 * program's folder. Swap in simulador\satqelmo.dll to run it without a SAT.
 *
 * From the ready folder (satqelmo.h and the import libraries are there):
 *   MinGW-w64:      gcc exemplos\host.c -I. -L. -lsatqelmo -o host.exe
 *   Visual Studio:  cl exemplos\host.c /I. satqelmo.lib
 *   host.exe 3 12345678 exemplos\venda.xml exemplos\cancelamento.xml
 *
 * It asks whether the SAT is in operation, sends the sale and writes the
 * authorised CF-e to cfe.xml, cancels it (the cancellation's chCanc becomes
 * the sale's key) and writes the cancellation CF-e to cancelamento-cfe.xml,
 * asks the SAT's status, and writes the SAT's log to sat.log. One line per
 * step; exit status 0 when every step succeeded, 1 when one did not, 2 on
 * bad arguments or files.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "satqelmo.h"

#define TAMANHO_XML 65536
#define TAMANHO_CAMPO 128

static char venda[TAMANHO_XML];
static char cancelamento[TAMANHO_XML];
static int falhas;

static int le_arquivo(const char* nome, char* destino) {
  FILE* f = fopen(nome, "rb");
  size_t n;
  if (f == NULL) return 0;
  n = fread(destino, 1, TAMANHO_XML - 1, f);
  fclose(f);
  destino[n] = '\0';
  return n > 0 && n < TAMANHO_XML - 1;
}

static void grava_arquivo(const char* nome, const char* texto) {
  FILE* f = fopen(nome, "wb");
  if (f == NULL || fwrite(texto, 1, strlen(texto), f) != strlen(texto)) {
    printf("  %s nao foi gravado\n", nome);
    ++falhas;
  }
  if (f != NULL) fclose(f);
}

/* Field `i` of a reply (from 0), cut to the room of `destino`. */
static void campo(const char* resposta, int i, char* destino) {
  size_t n = 0;
  while (i > 0 && *resposta != '\0')
    if (*resposta++ == '|') --i;
  while (*resposta != '\0' && *resposta != '|' && n < TAMANHO_CAMPO - 1)
    destino[n++] = *resposta++;
  destino[n] = '\0';
}

/* Prints the step's reply up to its fourth field; on a result code other
 * than `esperado`, CodigoErro's record too, and the step counts as failed. */
static int passo(const char* nome, const char* resposta, const char* esperado) {
  char codigo[TAMANHO_CAMPO];
  int campos = 0;
  size_t n = 0;
  while (resposta[n] != '\0' && (resposta[n] != '|' || ++campos < 4)) ++n;
  printf("%-13s %.*s\n", nome, (int)n, resposta);
  campo(resposta, 1, codigo);
  if (strcmp(codigo, esperado) == 0) return 1;
  {
    char registro[SATQELMO_TAMANHO_STATUS];
    int32_t transporte;
    CodigoErro(registro);
    memcpy(&transporte, registro, sizeof transporte);
    printf("  CodigoErro: %ld, %s\n", (long)transporte, registro + 4);
  }
  ++falhas;
  return 0;
}

int main(int argc, char** argv) {
  char chave[TAMANHO_CAMPO];
  char* chCanc;
  const char* codigo;
  const char* resposta;

  if (argc != 5 || atoi(argv[1]) <= 0 || !le_arquivo(argv[3], venda) ||
      !le_arquivo(argv[4], cancelamento)) {
    printf("uso: host PORTA CODIGO VENDA.xml CANCELAMENTO.xml\n");
    return 2;
  }
  codigo = argv[2];
  AbreSerialSAT(atoi(argv[1]), 0, 0, 0, 0);

  passo("consulta", ConsultarSAT(GeraNumeroSessao()), "08000");

  resposta = EnviarDadosVenda(GeraNumeroSessao(), codigo, venda);
  campo(resposta, 8, chave);
  if (passo("venda", resposta, "06000")) {
    printf("  chave %s\n", chave);
    grava_arquivo("cfe.xml", Base64ToAscii());
  }

  /* The key replaces chCanc's value in place: only a value of the key's
   * 47 characters, so nothing behind it is overwritten. */
  chCanc = strstr(cancelamento, "chCanc=\"");
  if (chCanc != NULL && strcspn(chCanc + 8, "\"") == 47 &&
      strlen(chave) == 47) {
    memcpy(chCanc + 8, chave, 47);
    if (passo("cancelamento",
              CancelarUltimaVenda(GeraNumeroSessao(), codigo, chave,
                                  cancelamento),
              "07000"))
      grava_arquivo("cancelamento-cfe.xml", Base64ToAscii());
  } else {
    printf(
        "cancelamento  sem a chave da venda ou sem chCanc de 47 caracteres\n");
    ++falhas;
  }

  resposta = ConsultarStatusOperacional(GeraNumeroSessao(), codigo);
  if (passo("status", resposta, "10000")) {
    campo(resposta, 5, chave);
    printf("  serie %s\n", chave);
  }

  if (passo("log", ExtrairLogs(GeraNumeroSessao(), codigo), "15000"))
    grava_arquivo("sat.log", Base64ToAscii());

  CloseSerial();
  return falhas == 0 ? 0 : 1;
}
