/*
 * A point-of-sale host as a Visual Studio project builds it (as host_msvc.c:
 * satqelmo.h and satqelmo.lib from the ready folder, no C runtime), that
 * takes a SAT fresh from the factory through its working life: activation,
 * association, a sale and its receipt, the cancellation, status, the log and
 * the port map.
 *
 *   host_msvc_ciclo.exe PORT CODE SALE CANCELLATION
 *
 * SALE and CANCELLATION are XML files; the association takes the CNPJs and
 * signAC of the sale, and the cancellation's chCanc is replaced by the
 * sale's key. One line per step: its name and the reply up to its fifth
 * field. Exit status 0 when every step got its success, 1 when one did not,
 * 2 on bad arguments or files.
 */
#include "satqelmo.h"

__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long handle);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data,
                                              unsigned long size,
                                              unsigned long* written,
                                              void* overlapped);
__declspec(dllimport) int __stdcall ReadFile(void* file, void* data,
                                             unsigned long size,
                                             unsigned long* read,
                                             void* overlapped);
__declspec(dllimport) void* __stdcall CreateFileA(
    const char* name, unsigned long access, unsigned long share, void* security,
    unsigned long disposition, unsigned long flags, void* model);
__declspec(dllimport) int __stdcall CloseHandle(void* handle);
__declspec(dllimport) void* __stdcall GlobalFree(void* block);
__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);
__declspec(dllimport) char* __stdcall GetCommandLineA(void);

#define STD_OUTPUT ((unsigned long)-11)
#define GENERIC_READ 0x80000000ul
#define OPEN_EXISTING 3ul
#define INVALID_HANDLE ((void*)(long long)-1)
#define TAMANHO_XML 65536
#define TAMANHO_CAMPO 256

static char venda[TAMANHO_XML];
static char cancelamento[TAMANHO_XML];
static int falhas;

static unsigned long comprimento(const char* t) {
  unsigned long n = 0;
  while (t[n] != '\0') ++n;
  return n;
}

static void escreve(const char* texto) {
  unsigned long escritos = 0;
  WriteFile(GetStdHandle(STD_OUTPUT), texto, comprimento(texto), &escritos, 0);
}

/* Where `agulha` starts in `texto`, or null. */
static const char* acha(const char* texto, const char* agulha) {
  unsigned long n = comprimento(agulha), i;
  for (; *texto != '\0'; ++texto) {
    for (i = 0; i < n && texto[i] == agulha[i]; ++i) {
    }
    if (i == n) return texto;
  }
  return 0;
}

/* Field `i` of a reply (from 0) into `destino`, cut to its room. */
static void campo(const char* resposta, int i, char* destino) {
  int n = 0;
  while (i > 0 && *resposta != '\0')
    if (*resposta++ == '|') --i;
  while (*resposta != '\0' && *resposta != '|' && n < TAMANHO_CAMPO - 1)
    destino[n++] = *resposta++;
  destino[n] = '\0';
}

/* The text between `antes` and `depois` in `texto`, into `destino`. */
static int entre(const char* texto, const char* antes, const char* depois,
                 char* destino) {
  const char* p = acha(texto, antes);
  int n = 0;
  if (p == 0) return 0;
  p += comprimento(antes);
  while (*p != '\0' && acha(p, depois) != p && n < TAMANHO_CAMPO - 1)
    destino[n++] = *p++;
  destino[n] = '\0';
  return *p != '\0';
}

static int mesmo(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

/* Prints the step and the reply's first five fields; counts a failure when
 * its result code is not `codigo`, or `contido` is given and not in `texto`. */
static void passo(const char* nome, const char* resposta, const char* codigo,
                  const char* texto, const char* contido) {
  char resultado[TAMANHO_CAMPO];
  int campos = 0;
  const char* p = resposta;
  campo(resposta, 1, resultado);
  escreve(nome);
  escreve(": ");
  for (; *p != '\0' && campos < 5; ++p) {
    char c[2] = {*p, '\0'};
    if (*p == '|') ++campos;
    if (campos < 5) escreve(c);
  }
  if (!mesmo(resultado, codigo) ||
      (contido != 0 && (texto == 0 || acha(texto, contido) == 0))) {
    escreve("  <- FALHA");
    ++falhas;
  }
  escreve("\n");
}

static int le_arquivo(const char* nome, char* destino) {
  unsigned long lidos = 0;
  void* h = CreateFileA(nome, GENERIC_READ, 1, 0, OPEN_EXISTING, 0, 0);
  int ok;
  if (h == INVALID_HANDLE) return 0;
  ok = ReadFile(h, destino, TAMANHO_XML - 1, &lidos, 0);
  CloseHandle(h);
  destino[lidos] = '\0';
  return ok && lidos > 0 && lidos < TAMANHO_XML - 1;
}

/* The next word of the command line into `destino`. */
static const char* palavra(const char* p, char* destino) {
  int n = 0;
  while (*p == ' ' || *p == '\t') ++p;
  while (*p != '\0' && *p != ' ' && *p != '\t' && n < TAMANHO_CAMPO - 1)
    destino[n++] = *p++;
  destino[n] = '\0';
  return p;
}

void inicio(void) {
  const char* p = GetCommandLineA();
  char porta[TAMANHO_CAMPO], codigo[TAMANHO_CAMPO], arquivoVenda[TAMANHO_CAMPO],
      arquivoCancelamento[TAMANHO_CAMPO];
  char cnpjSoftwareHouse[TAMANHO_CAMPO], cnpjEmitente[TAMANHO_CAMPO],
      assinatura[TAMANHO_CAMPO], cnpjs[2 * TAMANHO_CAMPO], chave[TAMANHO_CAMPO];
  char entrada[TAMANHO_CAMPO + 8];
  const char* resposta;
  char* chCanc;
  char* mapa;
  int numero = 0, i, n;
  int s = 300;

  if (*p == '"') {
    ++p;
    while (*p != '\0' && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
  }
  p = palavra(p, porta);
  p = palavra(p, codigo);
  p = palavra(p, arquivoVenda);
  palavra(p, arquivoCancelamento);
  for (i = 0; porta[i] >= '0' && porta[i] <= '9'; ++i)
    numero = numero * 10 + (porta[i] - '0');
  if (numero == 0 || codigo[0] == '\0' || !le_arquivo(arquivoVenda, venda) ||
      !le_arquivo(arquivoCancelamento, cancelamento) ||
      !entre(venda, "<ide><CNPJ>", "</CNPJ>", cnpjSoftwareHouse) ||
      !entre(venda, "<signAC>", "</signAC>", assinatura) ||
      !entre(venda, "<emit><CNPJ>", "</CNPJ>", cnpjEmitente)) {
    escreve("uso: host_msvc_ciclo PORTA CODIGO VENDA CANCELAMENTO\n");
    ExitProcess(2);
  }
  n = 0;
  for (i = 0; cnpjSoftwareHouse[i] != '\0'; ++i)
    cnpjs[n++] = cnpjSoftwareHouse[i];
  for (i = 0; cnpjEmitente[i] != '\0'; ++i) cnpjs[n++] = cnpjEmitente[i];
  cnpjs[n] = '\0';

  AbreSerialSAT(numero, 0, 0, 0, 0);
  passo("ativacao", AtivarSAT(++s, 1, codigo, cnpjEmitente, 35), "04000", 0, 0);
  passo("associacao", AssociarAssinatura(++s, codigo, cnpjs, assinatura),
        "13000", 0, 0);
  passo("status", ConsultarStatusOperacional(++s, codigo), "10000", 0, 0);

  /* The receipt: the authorised CF-e, decoded. */
  resposta = EnviarDadosVenda(++s, codigo, venda);
  campo(resposta, 8, chave);
  passo("venda", resposta, "06000", Base64ToAscii(), "</CFe>");
  chCanc = (char*)acha(cancelamento, "chCanc=\"");
  if (chCanc == 0 || comprimento(chave) != 47) {
    escreve("sem chave de venda\n");
    ExitProcess(1);
  }
  chCanc += 8;
  for (i = 0; i < 47; ++i) chCanc[i] = chave[i];
  passo("cancelamento", CancelarUltimaVenda(++s, codigo, chave, cancelamento),
        "07000", Base64ToAscii(), "</CFeCanc>");
  resposta = ConsultarSAT(++s);
  passo("consulta", resposta, "08000", resposta, "SIMULADOR");
  passo("log", ExtrairLogs(++s, codigo), "15000", Base64ToAscii(), "SIMULADOR");
  mapa = GetMapaPortasSAT(codigo);
  escreve("mapa: ");
  escreve(mapa != 0 ? mapa : "(nenhum)");
  escreve("\n");
  n = 0;
  entrada[n++] = ':';
  entrada[n++] = 'C';
  entrada[n++] = 'O';
  entrada[n++] = 'M';
  for (i = 0; porta[i] != '\0'; ++i) entrada[n++] = porta[i];
  entrada[n++] = ';';
  entrada[n] = '\0';
  if (mapa == 0 || acha(mapa, entrada) == 0) ++falhas;
  if (mapa != 0) GlobalFree(mapa);
  CloseSerial();
  ExitProcess(falhas == 0 ? 0 : 1);
}
