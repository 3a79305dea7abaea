// The state file on POSIX: read whole; replaced through a temporary file
// that is synced, renamed over the old one, and its directory synced.
#include "sim/estado/arquivo_sistema.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/estado/arquivo_estado.h"

namespace satsim {

namespace {

bool Falha(std::string* erro, const std::string& texto) {
  if (erro) *erro = texto;
  return false;
}

}  // namespace

bool LeArquivoInteiro(const std::string& caminho, std::string* conteudo,
                      bool* existe, std::string* erro) {
  *existe = false;
  const int fd = open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file is a normal first run: true is returned, *existe stays false and *conteudo is
    // left as it was.
    if (errno == ENOENT) return true;
    return Falha(erro, caminho + ": " + std::strerror(errno));
  }
  conteudo->clear();
  char bloco[65536];
  for (;;) {
    const ssize_t k = read(fd, bloco, sizeof bloco);
    // A signal that interrupts the read is no error; the same read is tried again.
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) {
      // The reason is copied before close, which may change errno.
      const std::string motivo = std::strerror(errno);
      close(fd);
      return Falha(erro, caminho + ": " + motivo);
    }
    if (k == 0) break;
    conteudo->append(bloco, static_cast<size_t>(k));
  }
  close(fd);
  *existe = true;
  return true;
}

bool GravaArquivoAtomico(const std::string& caminho, std::string_view conteudo,
                         std::string* erro) {
  // mkstemp fills in the X's in place and creates the file exclusively. The name sits beside the
  // target because rename is atomic only within one file system.
  std::string temporario = caminho + ".XXXXXX";
  const int fd = mkstemp(temporario.data());
  if (fd < 0) return Falha(erro, temporario + ": " + std::strerror(errno));
  // Gives up before the rename: takes the reason from errno first, then closes and removes the
  // temporary file, leaving the old file untouched.
  auto desiste = [&](const std::string& o_que) {
    const std::string motivo = o_que + ": " + std::strerror(errno);
    close(fd);
    unlink(temporario.c_str());
    return Falha(erro, motivo);
  };
  // write may take only part of the data, so the loop goes on from the bytes already written.
  for (size_t feitos = 0; feitos < conteudo.size();) {
    const ssize_t k =
        write(fd, conteudo.data() + feitos, conteudo.size() - feitos);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return desiste("write " + temporario);
    feitos += static_cast<size_t>(k);
  }
  // The data must be on the disk before the rename; otherwise a crash could leave the final name
  // on an incomplete file.
  if (fsync(fd) != 0) return desiste("fsync " + temporario);
  if (close(fd) != 0) {
    unlink(temporario.c_str());
    return Falha(erro, "close " + temporario + ": " + std::strerror(errno));
  }
  if (rename(temporario.c_str(), caminho.c_str()) != 0) {
    const std::string motivo = std::strerror(errno);
    unlink(temporario.c_str());
    return Falha(erro, "rename " + caminho + ": " + motivo);
  }
  // The rename itself reaches the disk with the directory's entry.
  const size_t barra = caminho.rfind('/');
  // The slash is kept so that a file in the root works: "/a.txt" gives "/", "x/a.txt" gives "x/",
  // and "a.txt" gives ".".
  const std::string diretorio =
      barra == std::string::npos ? "." : caminho.substr(0, barra + 1);
  const int d = open(diretorio.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d >= 0) {
    fsync(d);
    close(d);
  }
  return true;
}

}  // namespace satsim
