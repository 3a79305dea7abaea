// The code prompt on the Windows console: line input with the echo off,
// the console's mode restored also on Ctrl-C.
#include <windows.h>

#include <string>

#include "plataforma/plataforma.h"

namespace satctl {

namespace {

HANDLE g_entrada = nullptr;
DWORD g_modo = 0;

BOOL WINAPI AoInterromper(DWORD) {
  SetConsoleMode(g_entrada, g_modo);
  Escreve(Fluxo::erro, "\n");
  return FALSE;
}

// The typed text in the system's code page, as a command line gives it.
std::string Ansi(const std::wstring& largo) {
  if (largo.empty()) return {};
  const int n = WideCharToMultiByte(CP_ACP, 0, largo.data(),
                                    static_cast<int>(largo.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string texto(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, largo.data(), static_cast<int>(largo.size()),
                      texto.data(), n, nullptr, nullptr);
  return texto;
}

}  // namespace

std::optional<std::string> PerguntaSemEco(const char* pergunta) {
  g_entrada = GetStdHandle(STD_INPUT_HANDLE);
  if (GetConsoleMode(g_entrada, &g_modo) == 0) return std::nullopt;
  SetConsoleCtrlHandler(AoInterromper, TRUE);
  Escreve(Fluxo::erro, pergunta);
  SetConsoleMode(g_entrada, (g_modo & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) |
                                ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT);
  std::wstring linha;
  bool fim = false, enter = false;
  while (!fim && !enter) {
    wchar_t bloco[128];
    DWORD lidos = 0;
    if (ReadConsoleW(g_entrada, bloco, 128, &lidos, nullptr) == 0 || lidos == 0)
      break;
    for (DWORD i = 0; i < lidos && !enter; ++i) {
      if (bloco[i] == L'\n')
        enter = true;
      else if (bloco[i] == 0x1a)  // Ctrl-Z: the end of input
        fim = true;
      else if (bloco[i] != L'\r' && !fim)
        linha += bloco[i];
    }
  }
  SetConsoleMode(g_entrada, g_modo);
  SetConsoleCtrlHandler(AoInterromper, FALSE);
  // With the echo off, not even Enter moved to the next line.
  Escreve(Fluxo::erro, "\n");
  if (fim && linha.empty()) return std::nullopt;
  if (!enter && !fim && linha.empty()) return std::nullopt;
  return Ansi(linha);
}

}  // namespace satctl
