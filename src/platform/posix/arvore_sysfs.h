// Reading the device tree from sysfs: the root, directory listings,
// attributes, and the ids of a USB device in the spelling Windows uses.
#pragma once

#include <string>
#include <vector>

// SATQELMO_SYSFS_ROOT, or /sys when unset or empty; read on every call.
std::string RaizSysfs();

// The names in `diretorio` but "." and "..", in natural order (ttyACM2
// before ttyACM10). False when the directory cannot be opened.
bool ListaDiretorio(const std::string& diretorio,
                    std::vector<std::string>& nomes);

// The first line of an attribute file, without trailing blanks. False when
// the file cannot be read.
bool LeAtributo(const std::string& caminho, std::string& valor);

// True when `diretorio/nome` exists.
bool TemArquivo(const std::string& diretorio, const char* nome);

// `caminho` with every link resolved. False when it does not resolve.
bool CaminhoReal(const std::string& caminho, std::string& real);

// From `inicio` up towards `raizReal` (both resolved), the first directory
// holding an idVendor file: the USB device. The root itself is not looked
// at, nor anything outside it.
bool SobeAteUSB(const std::string& raizReal, std::string inicio,
                std::string& dispositivo);

struct IdsUSB {
  bool temIdInstancia = false;
  std::string idInstancia;  // USB\VID_0525&PID_A4A7\<serial>
  bool temIdHardware = false;
  std::string primeiroIdHardware;  // USB\VID_0525&PID_A4A7&REV_2499
};

// The ids of the USB device in `diretorio`. The serial number is the
// `serial` attribute, or the directory's own name when there is none.
IdsUSB DescreveUSB(const std::string& diretorio);
