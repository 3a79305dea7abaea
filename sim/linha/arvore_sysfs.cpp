#include "sim/linha/arvore_sysfs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace satsim {

namespace {

constexpr char kControlador[] = "devices/pci0000:00/0000:00:14.0/usb1";

class Construtor {
 public:
  Construtor(const std::string& raiz, ArvoreSysfs* a, std::string* erro)
      : raiz_(raiz), a_(a), erro_(erro) {}

  // mkdir -p of raiz/relativo (relativo empty: raiz itself).
  bool Diretorio(const std::string& relativo) {
    const std::string todo = relativo.empty() ? raiz_ : raiz_ + "/" + relativo;
    for (size_t fim = todo.find('/', 1);; fim = todo.find('/', fim + 1)) {
      const std::string caminho = todo.substr(0, fim);
      if (mkdir(caminho.c_str(), 0755) == 0)
        a_->feitos.push_back(caminho);
      else if (errno != EEXIST)
        return Falha("mkdir " + caminho);
      if (fim == std::string::npos) return true;
    }
  }

  bool Arquivo(const std::string& relativo, const std::string& texto) {
    const std::string caminho = raiz_ + "/" + relativo;
    const bool existia = access(caminho.c_str(), F_OK) == 0;
    std::FILE* f = std::fopen(caminho.c_str(), "w");
    if (f == nullptr) return Falha(caminho);
    std::fputs(texto.c_str(), f);
    if (std::fclose(f) != 0) return Falha(caminho);
    if (!existia) a_->feitos.push_back(caminho);
    return true;
  }

  // A symbolic link, replacing one left there before.
  bool Link(const std::string& alvo, const std::string& relativo) {
    const std::string caminho = raiz_ + "/" + relativo;
    struct stat st {};
    if (lstat(caminho.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      unlink(caminho.c_str());
    if (symlink(alvo.c_str(), caminho.c_str()) != 0)
      return Falha("symlink " + caminho);
    a_->feitos.push_back(caminho);
    return true;
  }

 private:
  bool Falha(const std::string& o_que) {
    if (erro_) *erro_ = o_que + ": " + std::strerror(errno);
    return false;
  }

  std::string raiz_;
  ArvoreSysfs* a_;
  std::string* erro_;
};

}  // namespace

bool CriaArvoreSysfs(const std::string& raiz, const std::string& usb,
                     const std::string& numeroSerie, const std::string& tty,
                     ArvoreSysfs* arvore, std::string* erro) {
  Construtor c(raiz, arvore, erro);
  const std::string dispositivo = std::string(kControlador) + "/" + usb;
  const std::string interface = dispositivo + "/" + usb + ":1.0";
  const std::string diretorioTty = interface + "/tty/" + tty;
  return c.Diretorio("") && c.Diretorio("class/tty") &&
         c.Diretorio("bus/usb/devices") && c.Diretorio(diretorioTty) &&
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
  for (auto i = arvore->feitos.rbegin(); i != arvore->feitos.rend(); ++i) {
    struct stat st {};
    if (lstat(i->c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      rmdir(i->c_str());
    else
      unlink(i->c_str());
  }
  arvore->feitos.clear();
}

}  // namespace satsim
