// The state file on Windows: read whole; replaced through a temporary file
// in the same directory, flushed to the disk, then moved over the old one
// with write-through, so a crash leaves the old file or the new one.
#include "sim/estado/arquivo_sistema.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>

#include "sim/estado/arquivo_estado.h"

namespace satsim {

namespace {

// Reads GetLastError itself, so it has to be called before any clean-up call such as CloseHandle
// or DeleteFileA, which could replace the code.
bool Falha(std::string* erro, const std::string& o_que) {
  if (erro) *erro = o_que + ": erro " + std::to_string(GetLastError());
  return false;
}

}  // namespace

bool LeArquivoInteiro(const std::string& caminho, std::string* conteudo,
                      bool* existe, std::string* erro) {
  *existe = false;
  // Sharing read, write and delete lets other processes keep using or replacing the file while it
  // is being read.
  HANDLE h =
      CreateFileA(caminho.c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    // A missing directory counts as a missing file: true is returned with *existe false.
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return true;
    return Falha(erro, caminho);
  }
  conteudo->clear();
  char bloco[65536];
  bool lido = true;
  for (;;) {
    DWORD k = 0;
    if (!ReadFile(h, bloco, sizeof bloco, &k, nullptr)) {
      lido = false;
      break;
    }
    // A successful read of zero bytes is the end of the file.
    if (k == 0) break;
    conteudo->append(bloco, k);
  }
  if (!lido) {
    Falha(erro, caminho);
    CloseHandle(h);
    return false;
  }
  CloseHandle(h);
  *existe = true;
  return true;
}

bool GravaArquivoAtomico(const std::string& caminho, std::string_view conteudo,
                         std::string* erro) {
  // The process id keeps two running processes from sharing a temporary file, and CREATE_ALWAYS
  // overwrites one left behind under the same name.
  const std::string temporario =
      caminho + "." + std::to_string(GetCurrentProcessId()) + ".tmp";
  HANDLE h = CreateFileA(temporario.c_str(), GENERIC_WRITE, 0, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Falha(erro, temporario);
  bool ok = true;
  for (size_t feitos = 0; ok && feitos < conteudo.size();) {
    DWORD k = 0;
    // WriteFile takes a 32-bit length, so the data goes out in pieces of at most 1 MiB: 2.5 MiB
    // takes three calls.
    const DWORD pedaco = static_cast<DWORD>(
        std::min<size_t>(conteudo.size() - feitos, 1u << 20));
    // A write that reports success but no bytes counts as a failure, or the loop would never end.
    ok = WriteFile(h, conteudo.data() + feitos, pedaco, &k, nullptr) && k > 0;
    feitos += k;
  }
  // The contents are flushed before the move, so the final name never points to data still in the
  // cache.
  ok = ok && FlushFileBuffers(h);
  if (!ok) {
    Falha(erro, "WriteFile " + temporario);
    CloseHandle(h);
    DeleteFileA(temporario.c_str());
    return false;
  }
  // The handle was opened without sharing, so it must be closed before the file can be moved.
  CloseHandle(h);
  // Replaces an existing target, and returns only once the move has reached the disk. On failure
  // the old file stays and the temporary one is deleted.
  if (!MoveFileExA(temporario.c_str(), caminho.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    Falha(erro, "MoveFileEx " + caminho);
    DeleteFileA(temporario.c_str());
    return false;
  }
  return true;
}

}  // namespace satsim
