/*
 * Builds a small imitation of the sysfs tree for one USB serial device, and takes it down again.
 * Construtor makes the directories, files and links below a root and records in ArvoreSysfs the
 * paths it created; RemoveArvoreSysfs walks that record backwards. Creation stops at the first
 * failure and undoes nothing by itself, but the record then holds what was made so far, so the
 * caller can pass it to RemoveArvoreSysfs.
 */
#include "sim/linha/arvore_sysfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace satsim {

namespace {

constexpr char kControlador[] = "devices/pci0000:00/0000:00:14.0/usb1";

// Compares with the effective user, the one that new files will belong to.
bool DoUsuario(const struct stat& st) { return st.st_uid == geteuid(); }

// Holds the root, the record of created paths and the error target for one series of creations.
// The record and error pointers belong to the caller and must outlive it; erro may be null, the
// record may not.
class Construtor {
 public:
  Construtor(const std::string& raiz, ArvoreSysfs* a, std::string* erro)
      : raiz_(raiz), a_(a), erro_(erro) {}

  // raiz itself (its parents made as mkdir -p makes them), then every
  // directory of raiz/relativo. What exists below the parents must be a
  // directory of this user's, not a link.
  bool Diretorio(const std::string& relativo) {
    if (!Raiz()) return false;
    // Each pass checks one longer prefix: "bus/usb/devices" gives "bus", "bus/usb", then the whole
    // path, where find returns npos and the loop breaks. An empty relativo leaves only the root
    // made.
    for (size_t fim = relativo.empty() ? std::string::npos : relativo.find('/');
         !relativo.empty(); fim = relativo.find('/', fim + 1)) {
      if (!Proprio(raiz_ + "/" + relativo.substr(0, fim))) return false;
      if (fim == std::string::npos) break;
    }
    return true;
  }

  // A new file, made exclusively and never through a link; one left by a
  // satsim no longer running (a regular file of this user's) is rewritten.
  bool Arquivo(const std::string& relativo, const std::string& texto) {
    const std::string caminho = raiz_ + "/" + relativo;
    bool novo = true;
    // O_EXCL makes creation fail if anything has that name, even a dangling link, so novo stays
    // true only for a file made here.
    int fd = open(caminho.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) {
      novo = false;
      // O_NOFOLLOW refuses a link, and O_NONBLOCK keeps the open from hanging on a FIFO.
      fd =
          open(caminho.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      struct stat st {};
      // The checks run on the open descriptor, so they concern the very file that will be written
      // even if the name changes meanwhile. The file is emptied last, once its type and owner are
      // known to be right.
      if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
                      !DoUsuario(st) || ftruncate(fd, 0) != 0)) {
        close(fd);
        // Set after close so that Falha reports this refusal and not whatever the calls before it
        // left in errno.
        errno = EPERM;
        fd = -1;
      }
    }
    if (fd < 0) return Falha(caminho);
    // The texts are a few bytes, so one write is expected to take them whole; a short one counts
    // as a failure.
    const bool escrito = write(fd, texto.data(), texto.size()) ==
                         static_cast<ssize_t>(texto.size());
    if (close(fd) != 0 || !escrito) return Falha(caminho);
    // A rewritten leftover is not recorded, so RemoveArvoreSysfs leaves it in place.
    if (novo) a_->feitos.push_back(caminho);
    return true;
  }

  // A symbolic link, replacing only one of this user's left there before.
  bool Link(const std::string& alvo, const std::string& relativo) {
    const std::string caminho = raiz_ + "/" + relativo;
    struct stat st {};
    // lstat looks at the link itself, so one whose target is gone is still found and replaced.
    if (lstat(caminho.c_str(), &st) == 0) {
      if (!S_ISLNK(st.st_mode) || !DoUsuario(st)) {
        errno = EEXIST;
        return Falha(caminho);
      }
      unlink(caminho.c_str());
    }
    if (symlink(alvo.c_str(), caminho.c_str()) != 0)
      return Falha("symlink " + caminho);
    a_->feitos.push_back(caminho);
    return true;
  }

 private:
  bool Raiz() {
    // The search starts at 1 to skip a leading slash: "/tmp/a/b" makes "/tmp" and "/tmp/a" if
    // missing, then Proprio handles the root itself. Existing parents may belong to anyone, as
    // "/tmp" does.
    for (size_t fim = raiz_.find('/', 1); fim != std::string::npos;
         fim = raiz_.find('/', fim + 1)) {
      const std::string pai = raiz_.substr(0, fim);
      if (mkdir(pai.c_str(), 0755) == 0)
        a_->feitos.push_back(pai);
      else if (errno != EEXIST)
        return Falha("mkdir " + pai);
    }
    return Proprio(raiz_);
  }

  // A directory made, or one there already that is this user's own.
  bool Proprio(const std::string& caminho) {
    // Trying mkdir first, and looking only on EEXIST, leaves no gap between a test and the
    // creation.
    if (mkdir(caminho.c_str(), 0755) == 0) {
      a_->feitos.push_back(caminho);
      return true;
    }
    if (errno != EEXIST) return Falha("mkdir " + caminho);
    struct stat st {};
    if (lstat(caminho.c_str(), &st) != 0) return Falha(caminho);
    // Because lstat does not follow links, a link to a directory fails S_ISDIR here and is
    // refused.
    if (!S_ISDIR(st.st_mode) || !DoUsuario(st)) {
      if (erro_)
        *erro_ = caminho +
                 ": não é um diretório deste usuário (um link, ou de outro "
                 "dono); escolha outro --sysfs";
      return false;
    }
    return true;
  }

  bool Falha(const std::string& o_que) {
    if (erro_) *erro_ = o_que + ": " + std::strerror(errno);
    return false;
  }

  std::string raiz_;
  ArvoreSysfs* a_;
  std::string* erro_;
};

}  // namespace

bool CriaDiretorioSysfs(const std::string& raiz, const std::string& relativo,
                        ArvoreSysfs* arvore, std::string* erro) {
  return Construtor(raiz, arvore, erro).Diretorio(relativo);
}

bool CriaArvoreSysfs(const std::string& raiz, const std::string& usb,
                     const std::string& numeroSerie, const std::string& tty,
                     ArvoreSysfs* arvore, std::string* erro) {
  Construtor c(raiz, arvore, erro);
  const std::string dispositivo = std::string(kControlador) + "/" + usb;
  const std::string interface = dispositivo + "/" + usb + ":1.0";
  const std::string diretorioTty = interface + "/tty/" + tty;
  // Order matters: directories come before the files and links they hold, and && stops at the
  // first failure. The link targets are relative, so the tree works under any root; from
  // class/tty, "../../" climbs back to the root.
  return c.Diretorio("class/tty") && c.Diretorio("bus/usb/devices") &&
         c.Diretorio(diretorioTty) &&
         c.Arquivo(dispositivo + "/idVendor", "0525\n") &&
         c.Arquivo(dispositivo + "/idProduct", "a4a7\n") &&
         c.Arquivo(dispositivo + "/bcdDevice", "2499\n") &&
         c.Arquivo(dispositivo + "/serial", numeroSerie + "\n") &&
         c.Arquivo(dispositivo + "/product", "SAT\n") &&
         c.Arquivo(interface + "/bInterfaceClass", "02\n") &&
         c.Arquivo(diretorioTty + "/dev", "166:0\n") &&
         c.Link("../../../" + usb + ":1.0", diretorioTty + "/device") &&
         c.Link("../../" + diretorioTty, "class/tty/" + tty) &&
         c.Link("../../../" + dispositivo, "bus/usb/devices/" + usb) &&
         c.Link("../../../" + interface, "bus/usb/devices/" + usb + ":1.0");
}

void RemoveArvoreSysfs(ArvoreSysfs* arvore) {
  // Newest first empties a directory before its own turn comes. rmdir fails on one that still
  // holds something, such as another device's entries, and it then stays.
  for (auto i = arvore->feitos.rbegin(); i != arvore->feitos.rend(); ++i) {
    struct stat st {};
    if (lstat(i->c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      rmdir(i->c_str());
    else
      unlink(i->c_str());
  }
  // An emptied record makes a second call do nothing.
  arvore->feitos.clear();
}

}  // namespace satsim
