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

std::string CaminhoTrava(const std::string& link) {
  const size_t barra = link.rfind('/');
  const std::string diretorio =
      barra == std::string::npos ? "" : link.substr(0, barra + 1);
  const std::string nome =
      barra == std::string::npos ? link : link.substr(barra + 1);
  return diretorio + "." + nome + ".satsim";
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
  link->trava = open(trava.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (link->trava < 0) return Falha(erro, trava);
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
    if (!S_ISLNK(st.st_mode)) {
      errno = EEXIST;
      Falha(erro, caminho);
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
    char destino[PATH_MAX];
    const ssize_t n =
        readlink(link->caminho.c_str(), destino, sizeof destino - 1);
    if (n >= 0) {
      destino[n] = '\0';
      if (link->alvo == destino) unlink(link->caminho.c_str());
    }
    link->feito = false;
  }
  if (link->trava >= 0) {
    unlink(CaminhoTrava(link->caminho).c_str());
    close(link->trava);
    link->trava = -1;
  }
}

}  // namespace satsim
