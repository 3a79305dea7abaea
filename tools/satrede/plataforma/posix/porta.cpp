// The library names ports COM<n> in its device directory: a private
// directory whose COM1 links to the port found, made the device directory.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "plataforma/plataforma.h"
#include "satqelmo.h"

namespace satrede {
namespace {
std::string diretorio;
}

bool NomeiaPortaEncontrada(const std::string& nome, std::string* erro) {
  const char* dev = std::getenv("SATQELMO_DEV_DIR");
  const std::string alvo =
      std::string(dev != nullptr && dev[0] != '\0' ? dev : "/dev") + "/" + nome;
  char modelo[] = "/tmp/satrede-porta.XXXXXX";
  if (mkdtemp(modelo) == nullptr ||
      symlink(alvo.c_str(), (std::string(modelo) + "/COM1").c_str()) != 0) {
    *erro = std::string("link da porta: ") + std::strerror(errno);
    return false;
  }
  diretorio = modelo;
  setenv("SATQELMO_DEV_DIR", modelo, 1);
  AbreSerialSAT(1, 0, 0, 0, 0);
  return true;
}

void DesfazPortaEncontrada() {
  if (diretorio.empty()) return;
  unlink((diretorio + "/COM1").c_str());
  rmdir(diretorio.c_str());
  diretorio.clear();
}

}  // namespace satrede
