/*
 * Builds a throwaway directory tree of small attribute files and relative symlinks, and can point
 * SATQELMO_SYSFS_ROOT at it. The constructor makes the root and the shared directories; the
 * Adiciona methods then hang devices below them, creating real directories first and the links to
 * them afterwards. A failed step in building the tree throws std::runtime_error through Falha. The
 * destructor puts the environment variable back before deleting the tree.
 */
#include "sysfs_falso.h"

#include <errno.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

constexpr const char* kControlador = "devices/pci0000:00/0000:00:14.0/usb1";

void Falha(const std::string& o_que) {
  throw std::runtime_error("sysfs falso: " + o_que);
}

// mkdir -p below `raiz`, for a relative path.
void CriaDiretorio(const std::string& raiz, const std::string& relativo) {
  // For "class/tty" the passes end at 5 and 9, making class and then class/tty; inicio becomes 10
  // and the loop stops. EEXIST is accepted because devices share parent directories.
  std::string caminho = raiz;
  std::size_t inicio = 0;
  while (inicio <= relativo.size()) {
    std::size_t fim = relativo.find('/', inicio);
    if (fim == std::string::npos) fim = relativo.size();
    caminho += "/" + relativo.substr(inicio, fim - inicio);
    if (mkdir(caminho.c_str(), 0755) != 0 && errno != EEXIST)
      Falha("mkdir " + caminho);
    inicio = fim + 1;
  }
}

void EscreveArquivo(const std::string& caminho, const std::string& texto) {
  FILE* f = std::fopen(caminho.c_str(), "w");
  if (f == nullptr) Falha("fopen " + caminho);
  std::fputs(texto.c_str(), f);
  // Text this short normally sits in the stdio buffer until fclose, so a write error shows up
  // here.
  if (std::fclose(f) != 0) Falha("fclose " + caminho);
}

void CriaLink(const std::string& alvo, const std::string& caminho) {
  if (symlink(alvo.c_str(), caminho.c_str()) != 0) Falha("symlink " + caminho);
}

// "../" once per component of a relative directory path.
std::string Subida(const std::string& relativo) {
  // Starts with one step because a path has one more component than slashes: "bus/usb/devices"
  // gives "../../../".
  std::string s = "../";
  for (char c : relativo)
    if (c == '/') s += "../";
  return s;
}

// class/tty/<tty> -> the tty directory, which lies at `diretorioTty`.
void LigaClasseTty(const std::string& raiz, const std::string& diretorioTty,
                   const std::string& tty) {
  CriaDiretorio(raiz, diretorioTty);
  EscreveArquivo(raiz + "/" + diretorioTty + "/dev", "166:0\n");
  // The target is resolved from class/tty, two levels below the root. Adding the same tty name
  // twice throws, as symlink does not overwrite.
  CriaLink("../../" + diretorioTty, raiz + "/class/tty/" + tty);
}

int RemoveEntrada(const char* caminho, const struct stat*, int, FTW*) {
  return std::remove(caminho);
}

}  // namespace

SysfsFalso::SysfsFalso() {
  const char* tmp = std::getenv("TMPDIR");
  std::string modelo = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") +
                       "/sysfs_falso.XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so it needs a writable, null-terminated buffer.
  std::vector<char> nome(modelo.begin(), modelo.end());
  nome.push_back('\0');
  if (mkdtemp(nome.data()) == nullptr) Falha("mkdtemp " + modelo);
  raiz_ = nome.data();
  CriaDiretorio(raiz_, "class/tty");
  CriaDiretorio(raiz_, "bus/usb/devices");
  CriaDiretorio(raiz_, kControlador);
}

SysfsFalso::~SysfsFalso() {
  if (ativo_) {
    if (tinhaAnterior_)
      setenv("SATQELMO_SYSFS_ROOT", anterior_.c_str(), 1);
    else
      unsetenv("SATQELMO_SYSFS_ROOT");
  }
  // FTW_DEPTH visits contents before their directory, which remove needs empty; FTW_PHYS keeps the
  // walk from following the device links back up the tree.
  nftw(raiz_.c_str(), RemoveEntrada, 16, FTW_DEPTH | FTW_PHYS);
}

void SysfsFalso::Ativa() {
  // Only the first call saves the old value; a second would otherwise save this tree's own root as
  // the one to restore.
  if (!ativo_) {
    const char* anterior = std::getenv("SATQELMO_SYSFS_ROOT");
    tinhaAnterior_ = anterior != nullptr;
    if (tinhaAnterior_) anterior_ = anterior;
    ativo_ = true;
  }
  setenv("SATQELMO_SYSFS_ROOT", raiz_.c_str(), 1);
}

std::string SysfsFalso::AdicionaUSB(const DispositivoFalso& d) {
  // A name given by the caller does not advance proximo_.
  const std::string nome =
      d.nome.empty() ? "1-" + std::to_string(proximo_++) : d.nome;
  const std::string usb = std::string(kControlador) + "/" + nome;
  const std::string interface = usb + "/" + nome + ":1.0";
  CriaDiretorio(raiz_, interface);

  const std::string base = raiz_ + "/" + usb + "/";
  EscreveArquivo(base + "idVendor", d.idVendor + "\n");
  EscreveArquivo(base + "idProduct", d.idProduct + "\n");
  if (!d.semBcdDevice) EscreveArquivo(base + "bcdDevice", d.bcdDevice + "\n");
  if (!d.semSerial) EscreveArquivo(base + "serial", d.serial + "\n");
  if (!d.semProduct) EscreveArquivo(base + "product", d.product + "\n");
  // An interface carries its own attributes, never idVendor.
  EscreveArquivo(raiz_ + "/" + interface + "/bInterfaceClass", "02\n");

  const std::string dispositivos = raiz_ + "/bus/usb/devices/";
  CriaLink(Subida("bus/usb/devices") + usb, dispositivos + nome);
  CriaLink(Subida("bus/usb/devices") + interface, dispositivos + nome + ":1.0");

  if (!d.tty.empty()) {
    const std::string tty = interface + "/tty/" + d.tty;
    LigaClasseTty(raiz_, tty, d.tty);
    // From 1-1:1.0/tty/ttyACM0, three steps up reach 1-1, which holds 1-1:1.0.
    CriaLink("../../../" + nome + ":1.0", raiz_ + "/" + tty + "/device");
  }
  return nome;
}

void SysfsFalso::AdicionaTtyPlataforma(const std::string& tty) {
  const std::string uart = "devices/platform/serial8250";
  CriaDiretorio(raiz_, uart);
  EscreveArquivo(raiz_ + "/" + uart + "/driver_override", "(null)\n");
  const std::string diretorio = uart + "/tty/" + tty;
  LigaClasseTty(raiz_, diretorio, tty);
  CriaLink("../../../serial8250", raiz_ + "/" + diretorio + "/device");
}

void SysfsFalso::AdicionaTtyVirtual(const std::string& tty) {
  LigaClasseTty(raiz_, "devices/virtual/tty/" + tty, tty);
}
