// Ports and process services on Windows: a port is COMn, opened as
// \\.\COMn exclusively, as the library opens it.
#include <windows.h>

#include <cstdlib>

#include "plataforma/plataforma.h"

namespace satctl {

// False makes LePorta take "com3" as well as "COM3" and refuse a device given by path.
bool PortaPorCaminho() { return false; }

std::string CaminhoPorta(const std::string& nome) { return "\\\\.\\" + nome; }

std::string CausaFalhaPorta(const std::string& caminho) {
  // Share mode 0 asks for the port alone, so a port held by another program fails here and the
  // error code tells why.
  const HANDLE h = CreateFileA(caminho.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                               nullptr, OPEN_EXISTING, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    // Empty means the port opened just now; DescreveFalhaAbertura puts its own text in place of
    // it.
    return "";
  }
  const DWORD erro = GetLastError();
  switch (erro) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "a porta não existe (veja o Gerenciador de Dispositivos)";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return "a porta está ocupada por outro programa";
    case ERROR_GEN_FAILURE:
    case ERROR_DEVICE_NOT_CONNECTED:
      return "a porta existe, mas nenhum dispositivo responde por ela";
    default:
      return "erro do Windows " + std::to_string(erro);
  }
}

std::string CaminhoAbsoluto(const std::string& caminho) { return caminho; }

void DefineVariavel(const char* nome, const std::string& valor) {
  // The C runtime keeps its own copy of the environment, which this call leaves as it was; _putenv
  // below updates the copy that getenv reads.
  SetEnvironmentVariableA(nome, valor.c_str());
  _putenv((std::string(nome) + "=" + valor).c_str());
}

void LiberaBlocoBiblioteca(char* bloco) { GlobalFree(bloco); }

unsigned long IdProcesso() { return GetCurrentProcessId(); }

std::optional<std::string> GravaArquivoResgate(std::string_view conteudo,
                                               std::string_view sufixo) {
  char pasta[MAX_PATH + 1];
  const DWORD n = GetTempPathA(sizeof pasta, pasta);
  // 0 is a failure, and a value above MAX_PATH is the size the buffer would have needed, with no
  // path written.
  if (n == 0 || n > MAX_PATH) return std::nullopt;
  for (unsigned tentativa = 0; tentativa < 100; ++tentativa) {
    const std::string nome = std::string(pasta) + "satctl-" +
                             std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(tentativa) + std::string(sufixo);
    // CREATE_NEW: never a file that is already there.
    const HANDLE h = CreateFileA(nome.c_str(), GENERIC_WRITE, 0, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      // A name already taken moves on to the next number, from -0 up to -99; any other failure
      // would repeat, so it ends the search.
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return std::nullopt;
    }
    bool escrito = true;
    // WriteFile may take only part, so what it took is cut from the front and the rest goes round
    // again. A write of 0 bytes counts as failure, or the loop would never end.
    while (escrito && !conteudo.empty()) {
      DWORD escritos = 0;
      escrito =
          WriteFile(h, conteudo.data(), static_cast<DWORD>(conteudo.size()),
                    &escritos, nullptr) != 0 &&
          escritos > 0;
      if (escrito) conteudo.remove_prefix(escritos);
    }
    // CloseHandle stands first so that it runs even after a failed write.
    escrito = CloseHandle(h) != 0 && escrito;
    if (escrito) return nome;
    DeleteFileA(nome.c_str());
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace satctl
