// A fake sysfs tree in a private temporary directory, laid out as the kernel
// lays out USB serial devices, for tests of the device lists.
//
//   devices/pci0000:00/0000:00:14.0/usb1/1-N/          the USB device
//       idVendor idProduct bcdDevice serial product
//   .../1-N/1-N:1.0/                                    its serial interface
//   .../1-N/1-N:1.0/tty/<tty>/device -> ../../../1-N:1.0
//   class/tty/<tty> -> ../../devices/.../tty/<tty>
//   bus/usb/devices/1-N -> ../../../devices/.../1-N     (and 1-N:1.0)
//
// Point the library at it with Ativa(), which sets SATQELMO_SYSFS_ROOT; the
// destructor restores the variable and removes the tree.
#pragma once

#include <string>

struct DispositivoFalso {
  // Attribute texts as the kernel writes them (each file gets a line end).
  std::string idVendor = "0525";
  std::string idProduct = "a4a7";
  std::string bcdDevice = "2499";
  std::string serial = "900000001";
  std::string product = "SAT";
  // The tty of its serial interface; empty for a USB device without one.
  std::string tty = "ttyACM0";
  // The USB device directory's name; empty for the next free 1-N.
  std::string nome;
  // Attribute files left out.
  bool semSerial = false;
  bool semBcdDevice = false;
  bool semProduct = false;
};

class SysfsFalso {
 public:
  // Creates an empty tree: class/tty and bus/usb/devices exist, empty.
  // Throws std::runtime_error when it cannot be made.
  SysfsFalso();
  ~SysfsFalso();
  SysfsFalso(const SysfsFalso&) = delete;
  SysfsFalso& operator=(const SysfsFalso&) = delete;

  // The tree's root directory.
  const std::string& Raiz() const { return raiz_; }

  // Sets SATQELMO_SYSFS_ROOT to Raiz() until destruction.
  void Ativa();

  // Adds a USB device with one serial interface; returns the USB device
  // directory's name (e.g. "1-1").
  std::string AdicionaUSB(const DispositivoFalso& dispositivo);

  // A tty on a platform UART (devices/platform/serial8250), no USB parent.
  void AdicionaTtyPlataforma(const std::string& tty);

  // A virtual terminal (devices/virtual/tty), with no device link at all.
  void AdicionaTtyVirtual(const std::string& tty);

 private:
  std::string raiz_;
  int proximo_ = 1;
  bool ativo_ = false;
  bool tinhaAnterior_ = false;
  std::string anterior_;
};
