// The Windows console: texts written as characters (WriteConsoleW, so that
// accents are right whatever the console's code page), the live line padded
// over the previous one, and the erasure on Ctrl-C. Redirected streams get
// CR LF line ends and the encoding of --codificacao (UTF-8 by default).
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "plataforma/plataforma.h"

namespace satctl {

namespace {

// The live line never passes the customary 80 columns.
constexpr std::size_t kColunas = 79;

volatile LONG g_fdApagar = -1;

// The code page of redirected output; CP_UTF8 unless --codificacao says.
UINT g_paginaSaida = CP_UTF8;

std::wstring Largo(UINT pagina, std::string_view texto) {
  const int n = MultiByteToWideChar(pagina, 0, texto.data(),
                                    static_cast<int>(texto.size()), nullptr, 0);
  std::wstring largo(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  MultiByteToWideChar(pagina, 0, texto.data(), static_cast<int>(texto.size()),
                      largo.data(), n);
  return largo;
}

// A character that the code page lacks becomes its nearest or '?'.
std::string Codifica(UINT pagina, const std::wstring& largo) {
  const int n = WideCharToMultiByte(pagina, 0, largo.data(),
                                    static_cast<int>(largo.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string texto(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  WideCharToMultiByte(pagina, 0, largo.data(), static_cast<int>(largo.size()),
                      texto.data(), n, nullptr, nullptr);
  return texto;
}

// Redirected text: LF becomes CR LF, then the chosen code page.
std::string Redirecionado(std::string_view utf8) {
  std::string texto;
  texto.reserve(utf8.size() + utf8.size() / 16);
  for (char c : utf8) {
    if (c == '\n') texto += '\r';
    texto += c;
  }
  if (g_paginaSaida == CP_UTF8) return texto;
  return Codifica(g_paginaSaida, Largo(CP_UTF8, texto));
}

HANDLE Handle(Fluxo f) {
  switch (f) {
    case Fluxo::entrada:
      return GetStdHandle(STD_INPUT_HANDLE);
    case Fluxo::saida:
      return GetStdHandle(STD_OUTPUT_HANDLE);
    case Fluxo::erro:
      break;
  }
  return GetStdHandle(STD_ERROR_HANDLE);
}

bool Console(HANDLE h) {
  DWORD modo;
  return h != INVALID_HANDLE_VALUE && h != nullptr &&
         GetConsoleMode(h, &modo) != 0;
}

bool EscreveConsole(HANDLE h, const std::wstring& largo) {
  DWORD escritos = 0;
  return WriteConsoleW(h, largo.data(), static_cast<DWORD>(largo.size()),
                       &escritos, nullptr) != 0;
}

bool EscreveArquivo(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD escritos = 0;
    if (WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &escritos,
                  nullptr) == 0 ||
        escritos == 0)
      return false;
    bytes.remove_prefix(escritos);
  }
  return true;
}

bool EscreveHandle(HANDLE h, std::string_view utf8) {
  if (utf8.empty()) return true;
  if (Console(h)) return EscreveConsole(h, Largo(CP_UTF8, utf8));
  return EscreveArquivo(h, Redirecionado(utf8));
}

std::size_t Caracteres(std::string_view utf8) {
  std::size_t n = 0;
  for (char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) ++n;
  return n;
}

BOOL WINAPI AoInterromper(DWORD evento) {
  const LONG fd = g_fdApagar;
  if ((evento == CTRL_C_EVENT || evento == CTRL_BREAK_EVENT) && fd >= 0)
    EscreveDescritor(static_cast<int>(fd), ApagamentoLinha());
  return FALSE;  // then the usual course: the process ends
}

}  // namespace

void PreparaProcesso() {}

bool EhTerminal(Fluxo fluxo) { return Console(Handle(fluxo)); }

bool Escreve(Fluxo fluxo, std::string_view utf8) {
  std::fflush(fluxo == Fluxo::saida ? stdout : stderr);
  return EscreveHandle(Handle(fluxo), utf8);
}

bool EscreveBytes(Fluxo fluxo, std::string_view bytes) {
  std::fflush(fluxo == Fluxo::saida ? stdout : stderr);
  const HANDLE h = Handle(fluxo);
  if (bytes.empty()) return true;
  // Latin-1 (ISO-8859-1), byte for character.
  constexpr UINT kLatin1 = 28591;
  if (Console(h)) return EscreveConsole(h, Largo(kLatin1, bytes));
  return EscreveArquivo(h, bytes);
}

bool DefineCodificacaoSaida(std::string_view nome) {
  if (nome == "utf-8")
    g_paginaSaida = CP_UTF8;
  else if (nome == "1252")
    g_paginaSaida = 1252;
  else if (nome == "oem")
    g_paginaSaida = GetOEMCP();
  else
    return false;
  return true;
}

bool EscreveDescritor(int fd, std::string_view utf8) {
  return EscreveHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), utf8);
}

std::string RedesenhoLinha(std::string_view texto) {
  const std::size_t n = Caracteres(texto);
  return "\r" + std::string(texto) +
         std::string(n < kColunas ? kColunas - n : 0, ' ');
}

std::string_view ApagamentoLinha() {
  static const std::string kApaga = "\r" + std::string(kColunas, ' ') + "\r";
  return kApaga;
}

void ArmaApagamentoNaInterrupcao(int fd) {
  g_fdApagar = fd;
  SetConsoleCtrlHandler(AoInterromper, TRUE);
}

void DesarmaApagamentoNaInterrupcao() {
  SetConsoleCtrlHandler(AoInterromper, FALSE);
  g_fdApagar = -1;
}

}  // namespace satctl
