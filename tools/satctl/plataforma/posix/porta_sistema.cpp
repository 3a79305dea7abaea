// Ports on POSIX: names in the device directory, and why one does not open,
// found the way the library opens it (exclusive open, then flock).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "erros_sistema.h"
#include "plataforma/plataforma.h"

namespace satctl {

bool PortaPorCaminho() { return true; }

// An empty SATQELMO_DEV_DIR counts as unset: "ttyACM0" gives /dev/ttyACM0. A relative directory is
// resolved against the current one, so with "sim" in /home/u, "COM1" gives /home/u/sim/COM1.
std::string CaminhoPorta(const std::string& nome) {
  const char* d = std::getenv("SATQELMO_DEV_DIR");
  return CaminhoAbsoluto(d != nullptr && d[0] != '\0' ? d : "/dev") + "/" +
         nome;
}

std::string CausaFalhaPorta(const std::string& caminho) {
  struct stat s {};
  if (stat(caminho.c_str(), &s) != 0) {
    if (errno == ENOENT) return "a porta não existe";
    return MensagemErroSistema(errno);
  }
  // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the port from
  // becoming the process's controlling terminal.
  const int fd = open(caminho.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    switch (errno) {
      case EACCES:
      case EPERM:
        return "permissão negada: o usuário precisa do grupo dialout (sudo "
               "usermod -aG dialout $USER, e entrar de novo)";
      // EBUSY is what an exclusive open by another program gives; a holder that merely took the
      // flock shows up further down.
      case EBUSY:
        return "a porta está ocupada por outro programa";
      case ENXIO:
      case ENODEV:
        return "a porta existe, mas nenhum dispositivo responde por ela";
      default:
        return MensagemErroSistema(errno);
    }
  }
  const bool terminal = isatty(fd) == 1;
  // The lock is only a probe: LOCK_NB answers at once instead of waiting, and the close below
  // releases it.
  const bool ocupada = flock(fd, LOCK_EX | LOCK_NB) != 0;
  close(fd);
  if (!terminal) return "não é uma porta serial (nem um terminal)";
  return ocupada ? "a porta está ocupada por outro programa" : "";
}

// An absolute path returns unchanged, and so does a relative one when the current directory cannot
// be read. Links and ".." are not resolved.
std::string CaminhoAbsoluto(const std::string& caminho) {
  if (!caminho.empty() && caminho[0] == '/') return caminho;
  // With a null buffer and size 0, getcwd allocates the result, which is freed below.
  char* atual = getcwd(nullptr, 0);
  if (atual == nullptr) return caminho;
  std::string absoluto = std::string(atual) + "/" + caminho;
  std::free(atual);
  return absoluto;
}

void DefineVariavel(const char* nome, const std::string& valor) {
  setenv(nome, valor.c_str(), 1);
}

void LiberaBlocoBiblioteca(char* bloco) { std::free(bloco); }

unsigned long IdProcesso() { return static_cast<unsigned long>(getpid()); }

std::optional<std::string> GravaArquivoResgate(std::string_view conteudo,
                                               std::string_view sufixo) {
  const char* tmp = std::getenv("TMPDIR");
  std::string nome =
      std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") +
      "/satctl-XXXXXX" + std::string(sufixo);
  // mkstemps replaces the X's in place and needs the suffix length to find them: for ".xml" it is
  // 4. Afterwards `nome` holds the real path.
  const int fd = mkstemps(nome.data(), static_cast<int>(sufixo.size()));
  if (fd < 0) return std::nullopt;
  bool escrito = true;
  while (escrito && !conteudo.empty()) {
    const ssize_t n = write(fd, conteudo.data(), conteudo.size());
    escrito = n > 0;
    if (escrito) conteudo.remove_prefix(static_cast<std::size_t>(n));
  }
  // The close comes first in the expression so that it runs even after a failed write; its own
  // failure also discards the file.
  escrito = close(fd) == 0 && escrito;
  if (escrito) return nome;
  unlink(nome.c_str());
  return std::nullopt;
}

}  // namespace satctl
