/*
 * Claims a path for a pty by locking a file beside it before touching the symbolic link, so two
 * running simulators cannot both own one name. CriaLinkPty records its progress in LinkPty, and
 * RemoveLinkPty undoes what that record shows, which is also how creation backs out once the lock
 * is held. The descriptor must stay open while the link is in use, because closing it releases the
 * lock.
 */
#include "sim/linha/link_pty.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace satsim {

namespace {

// Dots only the last component: /tmp/COM3 gives /tmp/.COM3.satsim.
std::string CaminhoTrava(const std::string& link) {
  const size_t barra = link.rfind('/');
  const std::string diretorio =
      barra == std::string::npos ? "" : link.substr(0, barra + 1);
  const std::string nome =
      barra == std::string::npos ? link : link.substr(barra + 1);
  return diretorio + "." + nome + ".satsim";
}

// readlink adds no terminating zero, so its return value sets the length. A failure gives an empty
// string.
std::string AlvoDoLink(const std::string& caminho) {
  char destino[PATH_MAX];
  const ssize_t n = readlink(caminho.c_str(), destino, sizeof destino - 1);
  return n < 0 ? std::string() : std::string(destino, static_cast<size_t>(n));
}

bool Falha(std::string* erro, const std::string& texto) {
  if (erro) *erro = texto + ": " + std::strerror(errno);
  return false;
}

}  // namespace

bool CriaLinkPty(const std::string& caminho, const std::string& alvo,
                 LinkPty* link, std::string* erro) {
  link->caminho = caminho;
  link->alvo = alvo;
  const std::string trava = CaminhoTrava(caminho);
  // Never through a link, never a FIFO or device planted there: a regular
  // file of this user's.
  link->trava =
      open(trava.c_str(),
           O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (link->trava < 0) return Falha(erro, trava);
  struct stat daTrava {};
  if (fstat(link->trava, &daTrava) != 0 || !S_ISREG(daTrava.st_mode) ||
      daTrava.st_uid != geteuid()) {
    close(link->trava);
    link->trava = -1;
    // The type and owner tests leave errno unset, and Falha builds its text from it.
    errno = EPERM;
    return Falha(erro, trava);
  }
  if (flock(link->trava, LOCK_EX | LOCK_NB) != 0) {
    close(link->trava);
    link->trava = -1;
    if (erro)
      *erro = caminho +
              ": o link pertence a outro satsim em execução; "
              "termine-o ou escolha outro caminho";
    return false;
  }
  struct stat st {};
  if (lstat(caminho.c_str(), &st) == 0) {
    // Only a link a satsim left: this user's, to a pty.
    if (!S_ISLNK(st.st_mode) || st.st_uid != geteuid() ||
        AlvoDoLink(caminho).rfind("/dev/pts/", 0) != 0) {
      if (erro)
        *erro = caminho +
                " já existe e não é um link deixado por um satsim; "
                "escolha outro caminho";
      // With feito false, RemoveLinkPty drops the lock and leaves the entry found here alone.
      link->feito = false;
      RemoveLinkPty(link);
      return false;
    }
    // Left by a satsim that is no longer running: its lock is free.
    if (unlink(caminho.c_str()) != 0 && errno != ENOENT) {
      Falha(erro, "unlink " + caminho);
      RemoveLinkPty(link);
      return false;
    }
  }
  if (symlink(alvo.c_str(), caminho.c_str()) != 0) {
    Falha(erro, "symlink " + caminho);
    RemoveLinkPty(link);
    return false;
  }
  link->feito = true;
  return true;
}

void RemoveLinkPty(LinkPty* link) {
  if (link->feito) {
    if (AlvoDoLink(link->caminho) == link->alvo) unlink(link->caminho.c_str());
    link->feito = false;
  }
  if (link->trava >= 0) {
    // Unlinked while still locked; after the close, another process could already hold this file.
    unlink(CaminhoTrava(link->caminho).c_str());
    close(link->trava);
    link->trava = -1;
  }
}

}  // namespace satsim
