// The state files' directory and lock on POSIX: the XDG state directory,
// and flock on a lock file beside the state file, the holder's process id
// in it.
#include "sim/biblioteca/sistema.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace satsim {

namespace {

// Makes `diretorio` and every missing parent.
bool CriaDiretorios(const std::string& diretorio, std::string* erro) {
  for (std::size_t barra = 1; barra != std::string::npos;) {
    barra = diretorio.find('/', barra + 1);
    const std::string parte = diretorio.substr(0, barra);
    if (mkdir(parte.c_str(), 0700) != 0 && errno != EEXIST) {
      *erro = parte + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

}  // namespace

std::string DiretorioEstadoPadrao(std::string* erro) {
  std::string base;
  const char* xdg = std::getenv("XDG_STATE_HOME");
  const char* casa = std::getenv("HOME");
  // The XDG rule: a relative XDG_STATE_HOME is ignored.
  if (xdg != nullptr && xdg[0] == '/')
    base = xdg;
  else if (casa != nullptr && casa[0] == '/')
    base = std::string(casa) + "/.local/state";
  else {
    *erro = "nem XDG_STATE_HOME nem HOME d\xe3o um diret\xf3rio";
    return {};
  }
  const std::string diretorio = base + "/satqelmo";
  if (!CriaDiretorios(diretorio, erro)) return {};
  return diretorio;
}

std::string CaminhoEm(const std::string& diretorio, const std::string& nome) {
  return diretorio + "/" + nome;
}

std::intptr_t TravaArquivo(const std::string& caminho, std::int64_t* dono,
                           std::string* erro) {
  *dono = -1;
  const std::string trava = caminho + ".trava";
  const int fd = open(trava.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    *erro = trava + ": " + std::strerror(errno);
    return -1;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      char texto[24] = {};
      const ssize_t n = pread(fd, texto, sizeof texto - 1, 0);
      *dono = n > 0 ? std::strtoll(texto, nullptr, 10) : 0;
      const bool esteProcesso = *dono == getpid();
      if (esteProcesso) *dono = -1;
      *erro =
          trava + (esteProcesso ? " est\xe1 com outra c\xf3pia da biblioteca"
                                : " est\xe1 com outro processo");
    } else {
      *erro = trava + ": " + std::strerror(errno);
    }
    close(fd);
    return -1;
  }
  // The id is for the others' messages only: the lock holds without it.
  const std::string id = std::to_string(getpid());
  const bool escrito =
      ftruncate(fd, 0) == 0 &&
      pwrite(fd, id.data(), id.size(), 0) == static_cast<ssize_t>(id.size());
  (void)escrito;
  return fd;
}

void LiberaTrava(std::intptr_t trava) {
  if (trava >= 0) close(static_cast<int>(trava));
}

}  // namespace satsim
