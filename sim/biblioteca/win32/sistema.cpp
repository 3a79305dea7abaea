// The state files' directory and lock on Windows: the user's local
// application data, and a lock file held by LockFileEx, the holder's process
// id in it.
#include "sim/biblioteca/sistema.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdlib>

namespace satsim {

namespace {

// The byte whose lock holds the file: past any process id written at its
// start.
constexpr DWORD kByteTravado = 64;

}  // namespace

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

std::intptr_t TravaArquivo(const std::string& caminho, std::int64_t* dono,
                           std::string* erro) {
  *dono = -1;
  const std::string trava = caminho + ".trava";
  // Shared, so that another process may read the holder's id; held by a
  // lock on a byte past the id, which ends with the process.
  HANDLE h = CreateFileA(trava.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    *erro = trava + ": erro " + std::to_string(GetLastError());
    return -1;
  }
  OVERLAPPED byte{};
  byte.Offset = kByteTravado;
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1,
                  0, &byte)) {
    const DWORD e = GetLastError();
    if (e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING) {
      char texto[24] = {};
      DWORD n = 0;
      *dono = ReadFile(h, texto, sizeof texto - 1, &n, nullptr) && n > 0
                  ? std::strtoll(texto, nullptr, 10)
                  : 0;
      const bool esteProcesso = *dono == GetCurrentProcessId();
      if (esteProcesso) *dono = -1;
      *erro =
          trava + (esteProcesso ? " est\xe1 com outra c\xf3pia da biblioteca"
                                : " est\xe1 com outro processo");
    } else {
      *erro = trava + ": erro " + std::to_string(e);
    }
    CloseHandle(h);
    return -1;
  }
  const std::string id = std::to_string(GetCurrentProcessId());
  DWORD escritos = 0;
  SetEndOfFile(h);
  WriteFile(h, id.data(), static_cast<DWORD>(id.size()), &escritos, nullptr);
  return reinterpret_cast<std::intptr_t>(h);
}

// Closing the handle ends the lock but leaves the file on disk. A trava of -1, the value a
// PortaSimulada starts with, is ignored.
void LiberaTrava(std::intptr_t trava) {
  if (trava != -1) CloseHandle(reinterpret_cast<HANDLE>(trava));
}

}  // namespace satsim
