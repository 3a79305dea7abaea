// The Windows console: texts written as characters (WriteConsoleW, so that
// accents are right whatever the console's code page), the live line padded
// over the previous one, and the erasure on Ctrl-C. Redirected streams get
// the UTF-8 bytes as they are.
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

bool EscreveHandle(HANDLE h, std::string_view utf8) {
  if (utf8.empty()) return true;
  if (Console(h)) {
    const int n = MultiByteToWideChar(
        CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring largo(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                        largo.data(), n);
    DWORD escritos = 0;
    return WriteConsoleW(h, largo.data(), static_cast<DWORD>(largo.size()),
                         &escritos, nullptr) != 0;
  }
  while (!utf8.empty()) {
    DWORD escritos = 0;
    if (WriteFile(h, utf8.data(), static_cast<DWORD>(utf8.size()), &escritos,
                  nullptr) == 0 ||
        escritos == 0)
      return false;
    utf8.remove_prefix(escritos);
  }
  return true;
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
