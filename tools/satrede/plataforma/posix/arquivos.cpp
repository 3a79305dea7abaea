// Files by name; the state file written beside (a new file of a unique
// name, never through a link), synced, renamed over the old one, and the
// rename synced with its directory; the locks held for a process's life.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "plataforma/plataforma.h"

namespace satrede {
namespace {

// A rename changes the directory, so it is the directory that must be synced for the new name to
// survive a crash. A failure here goes unreported, as the new file is already in place. The path
// "dados/estado" syncs "dados", a bare "estado" syncs ".".
void SincronizaDiretorio(const std::string& caminho) {
  const size_t barra = caminho.rfind('/');
  const std::string dir =
      barra == std::string::npos ? "." : caminho.substr(0, barra);
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

bool SubstituiArquivo(const std::string& caminho, std::string_view texto,
                      std::string* erro) {
  // Unique to this write: two writers never share it, and a link planted
  // under its name is refused.
  static std::atomic<unsigned long> escritas{0};
  const std::string temporario = caminho + kSufixoTemporario +
                                 std::to_string(getpid()) + "-" +
                                 std::to_string(++escritas);
  const int fd =
      open(temporario.c_str(),
           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool certo = fd >= 0;
  size_t feito = 0;
  while (certo && feito < texto.size()) {
    const ssize_t n = write(fd, texto.data() + feito, texto.size() - feito);
    if (n < 0 && errno == EINTR) continue;
    certo = n > 0;
    if (certo) feito += static_cast<size_t>(n);
  }
  certo = certo && fsync(fd) == 0;
  if (fd >= 0) certo = close(fd) == 0 && certo;
  certo = certo && rename(temporario.c_str(), caminho.c_str()) == 0;
  if (!certo) {
    *erro = caminho + ": " + std::strerror(errno);
    if (fd >= 0) unlink(temporario.c_str());
    return false;
  }
  SincronizaDiretorio(caminho);
  return true;
}

bool RemoveArquivo(const std::string& caminho) {
  return unlink(caminho.c_str()) == 0 || errno == ENOENT;
}

void RemoveTemporarios(const std::string& diretorio,
                       const std::string& prefixo) {
  DIR* d = opendir(diretorio.c_str());
  if (d == nullptr) return;
  while (const dirent* e = readdir(d)) {
    const std::string nome = e->d_name;
    if (nome.compare(0, prefixo.size(), prefixo) == 0 &&
        nome.find(kSufixoTemporario) != std::string::npos)
      unlink((diretorio + "/" + nome).c_str());
  }
  closedir(d);
}

bool TravaParaSempre(const std::string& caminho, int esperaMs,
                     const std::function<void(const std::string&)>& aguarda,
                     std::string* erro) {
  const int fd =
      open(caminho.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    *erro = caminho + ": " + std::strerror(errno);
    return false;
  }
  auto dono = [&] {
    char texto[64] = {};
    const ssize_t n = pread(fd, texto, sizeof texto - 1, 0);
    std::string d(texto, n > 0 ? static_cast<size_t>(n) : 0);
    while (!d.empty() && (d.back() == '\n' || d.back() == '\r')) d.pop_back();
    return d.empty() ? std::string("desconhecido") : d;
  };
  const auto fim =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(esperaMs);
  bool avisou = false;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) {
      *erro = caminho + ": " + std::strerror(errno);
      close(fd);
      return false;
    }
    if (std::chrono::steady_clock::now() >= fim) {
      *erro = caminho + " em uso pelo processo " + dono();
      close(fd);
      return false;
    }
    if (!avisou) aguarda(dono());
    avisou = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Held until the process ends (the descriptor is never closed, and no
  // child inherits it); the file names its holder for whoever waits.
  const std::string eu = std::to_string(getpid()) + "\n";
  if (ftruncate(fd, 0) != 0 ||
      pwrite(fd, eu.data(), eu.size(), 0) != static_cast<ssize_t>(eu.size())) {
    // The lock holds all the same; only the holder's name is missing.
  }
  return true;
}

std::string LinhaDaEntrada() {
  std::string linha;
  std::getline(std::cin, linha);
  if (!linha.empty() && linha.back() == '\r') linha.pop_back();
  return linha;
}

bool LeArquivoInteiro(const std::string& caminho, std::string* texto,
                      bool* ausente, std::string* erro) {
  std::ifstream f(caminho, std::ios::binary);
  *ausente = !f && errno == ENOENT;
  if (!f) {
    *erro = caminho + ": " + std::strerror(errno);
    return false;
  }
  std::ostringstream s;
  s << f.rdbuf();
  *texto = s.str();
  return true;
}

std::FILE* AbreParaAcrescentar(const std::string& caminho) {
  return std::fopen(caminho.c_str(), "a");
}

std::string DiretorioEstadoPadrao() { return "/var/lib/satrede"; }

bool PreparaDiretorioEstado(const std::string& caminho, std::string* erro) {
  umask(077);
  if (mkdir(caminho.c_str(), 0700) != 0 && errno != EEXIST) {
    *erro = caminho + ": " + std::strerror(errno);
    return false;
  }
  // Through the path's links (under systemd /var/lib/satrede is root's link
  // to /var/lib/private/satrede): what counts is the directory itself.
  const int fd = open(caminho.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st;
  const bool visto = fd >= 0 && fstat(fd, &st) == 0;
  const int e = errno;
  if (fd >= 0) close(fd);
  if (!visto) {
    *erro = caminho + ": " + std::strerror(e);
    return false;
  }
  if (st.st_uid != geteuid()) {
    *erro = caminho +
            ": o diret\xc3\xb3rio do estado pertence a outro "
            "usu\xc3\xa1rio (uid " +
            std::to_string(st.st_uid) + ", este \xc3\xa9 " +
            std::to_string(geteuid()) + ")";
    return false;
  }
  if ((st.st_mode & 022) != 0) {
    char modo[8];
    std::snprintf(modo, sizeof modo, "%04o", st.st_mode & 07777);
    *erro = caminho +
            ": outros usu\xc3\xa1rios podem escrever no "
            "diret\xc3\xb3rio do estado (modo " +
            modo + "): chmod go-w " + caminho;
    return false;
  }
  return true;
}

}  // namespace satrede
