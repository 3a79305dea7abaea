// The Linux device tree of a SAT, as the library's automatic search and port
// map read it (SATQELMO_SYSFS_ROOT): the USB device with the SAT's vendor
// and product ids, revision and serial number, its serial interface and its
// tty, and the class and bus links to them.
//
//   devices/pci0000:00/0000:00:14.0/usb1/<usb>/   idVendor idProduct ...
//   .../<usb>/<usb>:1.0/tty/<tty>/device -> ../../../<usb>:1.0
//   class/tty/<tty> -> ../../devices/.../tty/<tty>
//   bus/usb/devices/<usb> -> ../../../devices/.../<usb>
#pragma once

#include <string>
#include <vector>

namespace satsim {

// What one device made in the tree, to be removed on its way out.
struct ArvoreSysfs {
  std::vector<std::string> feitos;  // in the order made
};

// Makes raiz and raiz/relativo as mkdir -p does. What is there already
// below raiz's parents must be a directory of this user's, not a link:
// anything else is refused.
bool CriaDiretorioSysfs(const std::string& raiz, const std::string& relativo,
                        ArvoreSysfs* arvore, std::string* erro);

// Adds the device `usb` (such as "1-1") with that serial number and tty
// below `raiz`, making the directories that are missing (raiz included).
// Every file is made exclusively and written without following a link;
// what is there already must be this user's (a file or link a satsim left),
// or it is refused. False with the reason in *erro.
bool CriaArvoreSysfs(const std::string& raiz, const std::string& usb,
                     const std::string& numeroSerie, const std::string& tty,
                     ArvoreSysfs* arvore, std::string* erro);

// Removes what it made, newest first; a directory only once empty.
void RemoveArvoreSysfs(ArvoreSysfs* arvore);

}  // namespace satsim
