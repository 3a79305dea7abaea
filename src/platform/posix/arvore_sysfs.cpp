/*
 * Turns sysfs directories into the device ids that the port and USB lists report. A caller takes
 * the root, lists a directory, resolves a device link where it has one, climbs to the USB device
 * and has that directory described. Every attribute passes through LeAtributo, and nothing is
 * cached, so a later call reads the tree anew. File-system failures come back as false or unset
 * flags; a failed allocation throws, and the list functions catch it.
 */
#include "platform/posix/arvore_sysfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// sysfs attributes are at most a page long.
constexpr std::size_t kTamanhoAtributo = 4096;

// A 16-bit id as the kernel writes it: hexadecimal digits, "0525".
bool LeHex16(const std::string& caminho, unsigned& valor) {
  std::string texto;
  // At most four digits keep the value within 16 bits and the %04X fields four wide. `valor`
  // counts only after true: a bad digit leaves it half built.
  if (!LeAtributo(caminho, texto) || texto.empty() || texto.size() > 4)
    return false;
  valor = 0;
  for (char c : texto) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    // "0525" goes 0, 5, 0x52, 0x525.
    valor = valor * 16 + static_cast<unsigned>(d);
  }
  return true;
}

std::string NomeFinal(const std::string& caminho) {
  const std::size_t barra = caminho.rfind('/');
  return barra == std::string::npos ? caminho : caminho.substr(barra + 1);
}

}  // namespace

std::string RaizSysfs() {
  const char* raiz = std::getenv("SATQELMO_SYSFS_ROOT");
  return raiz != nullptr && raiz[0] != '\0' ? raiz : "/sys";
}

bool ListaDiretorio(const std::string& diretorio,
                    std::vector<std::string>& nomes) {
  nomes.clear();
  // Closed on every way out, an allocation failure included.
  const std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(diretorio.c_str()),
                                              closedir);
  if (d == nullptr) return false;
  while (const dirent* e = readdir(d.get())) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
      continue;
    nomes.emplace_back(e->d_name);
  }
  std::sort(nomes.begin(), nomes.end(),
            [](const std::string& a, const std::string& b) {
              return strverscmp(a.c_str(), b.c_str()) < 0;
            });
  return true;
}

bool LeAtributo(const std::string& caminho, std::string& valor) {
  const int fd = open(caminho.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  char texto[kTamanhoAtributo];
  std::size_t n = 0;
  bool lido = true;
  while (n < sizeof texto) {
    const ssize_t k = read(fd, texto + n, sizeof texto - n);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) lido = false;
    if (k <= 0) break;
    n += static_cast<std::size_t>(k);
  }
  close(fd);
  // An error after some bytes still fails the whole read, and `valor` keeps its old content.
  if (!lido) return false;
  std::size_t fim = 0;
  while (fim < n && texto[fim] != '\n') ++fim;
  // "2499 " becomes "2499". A blank line gives true with an empty value, so callers that need text
  // test for it.
  while (fim > 0 && (texto[fim - 1] == ' ' || texto[fim - 1] == '\r' ||
                     texto[fim - 1] == '\t'))
    --fim;
  valor.assign(texto, fim);
  return true;
}

bool TemArquivo(const std::string& diretorio, const char* nome) {
  return access((diretorio + "/" + nome).c_str(), F_OK) == 0;
}

bool CaminhoReal(const std::string& caminho, std::string& real) {
  char* r = realpath(caminho.c_str(), nullptr);
  if (r == nullptr) return false;
  real = r;
  std::free(r);
  return true;
}

bool SobeAteUSB(const std::string& raizReal, std::string inicio,
                std::string& dispositivo) {
  // "/" as root is the empty prefix, so that every absolute path is inside.
  const std::string prefixo = raizReal == "/" ? std::string() : raizReal;
  // The '/' test keeps /sys2/x from passing as inside /sys.
  auto dentro = [&prefixo](const std::string& d) {
    return d.size() > prefixo.size() &&
           d.compare(0, prefixo.size(), prefixo) == 0 &&
           d[prefixo.size()] == '/';
  };
  // Each step cuts the last component: from .../1-2/1-2:1.0 to .../1-2, where idVendor is found.
  // `dentro` guarantees a '/', so rfind always finds one to cut at.
  for (std::string d = std::move(inicio); dentro(d); d.erase(d.rfind('/'))) {
    if (TemArquivo(d, "idVendor")) {
      dispositivo = d;
      return true;
    }
  }
  return false;
}

IdsUSB DescreveUSB(const std::string& diretorio) {
  IdsUSB ids;
  unsigned vendedor, produto, revisao;
  // Without both ids nothing can be spelled, and both flags stay false.
  if (!LeHex16(diretorio + "/idVendor", vendedor) ||
      !LeHex16(diretorio + "/idProduct", produto))
    return ids;
  std::string serial;
  if (!LeAtributo(diretorio + "/serial", serial) || serial.empty())
    serial = NomeFinal(diretorio);
  char texto[64];
  std::snprintf(texto, sizeof texto, "USB\\VID_%04X&PID_%04X\\", vendedor,
                produto);
  ids.temIdInstancia = true;
  ids.idInstancia = texto + serial;
  // The revision is optional: without it the instance id stands and only the hardware id is
  // missing.
  if (LeHex16(diretorio + "/bcdDevice", revisao)) {
    std::snprintf(texto, sizeof texto, "USB\\VID_%04X&PID_%04X&REV_%04X",
                  vendedor, produto, revisao);
    ids.temIdHardware = true;
    ids.primeiroIdHardware = texto;
  }
  return ids;
}
