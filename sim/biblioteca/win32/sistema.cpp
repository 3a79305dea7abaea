// The state files' directory and lock on Windows: the user's local
// application data, and a lock file opened with no sharing.
#include "sim/biblioteca/sistema.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdlib>

namespace satsim {

std::string DiretorioEstadoPadrao(std::string* erro) {
  const char* local = std::getenv("LOCALAPPDATA");
  if (local == nullptr || local[0] == '\0') {
    *erro = "LOCALAPPDATA n\xe3o d\xe1 um diret\xf3rio";
    return {};
  }
  const std::string diretorio = CaminhoEm(local, "satqelmo");
  // Only the last level is created, so the folder LOCALAPPDATA names must exist already.
  // ERROR_ALREADY_EXISTS is the normal case once the directory has been made, and counts as
  // success.
  if (!CreateDirectoryA(diretorio.c_str(), nullptr) &&
      GetLastError() != ERROR_ALREADY_EXISTS) {
    *erro = diretorio + ": erro " + std::to_string(GetLastError());
    return {};
  }
  return diretorio;
}

std::string CaminhoEm(const std::string& diretorio, const std::string& nome) {
  if (!diretorio.empty() &&
      (diretorio.back() == '\\' || diretorio.back() == '/'))
    return diretorio + nome;
  return diretorio + "\\" + nome;
}

std::intptr_t TravaArquivo(const std::string& caminho, std::string* erro) {
  const std::string trava = caminho + ".trava";
  // Share mode 0 is the lock: while this handle is open, another open of the file fails with
  // ERROR_SHARING_VIOLATION. OPEN_ALWAYS accepts a file left by an earlier run, so the file's
  // presence alone locks nothing.
  HANDLE h = CreateFileA(trava.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    *erro = e == ERROR_SHARING_VIOLATION
                ? trava + " est\xe1 com outro processo"
                : trava + ": erro " + std::to_string(e);
    return -1;
  }
  return reinterpret_cast<std::intptr_t>(h);
}

// Closing the handle ends the lock but leaves the file on disk. A trava of -1, the value a
// PortaSimulada starts with, is ignored.
void LiberaTrava(std::intptr_t trava) {
  if (trava != -1) CloseHandle(reinterpret_cast<HANDLE>(trava));
}

}  // namespace satsim
