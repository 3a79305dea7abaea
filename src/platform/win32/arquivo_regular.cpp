// Opening the configuration file and the log only when they are files on a
// disk: the handle is opened first, as fopen would open it, and its type
// checked before any read or write could wait on a pipe, a console or a
// device.
#include <fcntl.h>
#include <io.h>

#include <cstring>

#include "platform/win32/windows_porta.h"

namespace {

struct ModoArquivo {
  DWORD acesso;
  DWORD disposicao;
  int flagsCrt;
};

// An fopen mode "r" or "a", with '+' and 'b' after it in any order; false
// for any other.
bool LeModo(const char* modo, ModoArquivo* m) {
  const bool mais = std::strchr(modo, '+') != nullptr;
  const int texto = std::strchr(modo, 'b') != nullptr ? 0 : _O_TEXT;
  switch (modo[0]) {
    case 'r':
      *m = {GENERIC_READ | (mais ? GENERIC_WRITE : 0), OPEN_EXISTING,
            (mais ? 0 : _O_RDONLY) | texto};
      return true;
    case 'a':
      *m = {GENERIC_WRITE | (mais ? GENERIC_READ : 0), OPEN_ALWAYS,
            _O_APPEND | texto};
      return true;
    default:
      return false;
  }
}

}  // namespace

std::FILE* PlataformaAbreArquivoRegular(const char* caminho, const char* modo) {
  ModoArquivo m;
  if (caminho == nullptr || modo == nullptr || !LeModo(modo, &m))
    return nullptr;
  // The sharing fopen grants.
  HANDLE h = CreateFileA(caminho, m.acesso, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, m.disposicao, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), m.flagsCrt);
  if (fd < 0) {
    CloseHandle(h);
    return nullptr;
  }
  std::FILE* arquivo = _fdopen(fd, modo);
  if (arquivo == nullptr) _close(fd);
  return arquivo;
}
