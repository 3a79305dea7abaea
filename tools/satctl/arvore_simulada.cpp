/*
 * Builds a fake sysfs tree in which the same tty can be reached from the class side and from the
 * USB bus side, both through relative links into one devices branch.
 */
#include "arvore_simulada.h"

namespace satctl {

bool CriaArvoreSat(DiretorioPrivado& d, const std::string& raiz,
                   const std::string& tty, const std::string& numeroSerie,
                   std::string* erro) {
  const std::string usb = raiz + "/devices/usb1/1-1";
  const std::string interface = usb + "/1-1:1.0";
  // The real directory of the tty. Its device link climbs three levels, from tty/<tty> past the
  // interface to 1-1, then re-enters 1-1:1.0.
  const std::string diretorioTty = interface + "/tty/" + tty;
  // Parents come before children because each call makes a single directory; the first failure
  // stops the build with *erro set.
  for (const std::string& dir :
       {raiz, raiz + "/class", raiz + "/class/tty", raiz + "/bus",
        raiz + "/bus/usb", raiz + "/bus/usb/devices", raiz + "/devices",
        raiz + "/devices/usb1", usb, interface, interface + "/tty",
        diretorioTty})
    if (!d.CriaDiretorio(dir, erro)) return false;
  // The attributes as the kernel writes them, each with its line end.
  return d.CriaArquivo(usb + "/idVendor", "0525\n", erro) &&
         d.CriaArquivo(usb + "/idProduct", "a4a7\n", erro) &&
         d.CriaArquivo(usb + "/bcdDevice", "2499\n", erro) &&
         d.CriaArquivo(usb + "/serial", numeroSerie + "\n", erro) &&
         d.CriaArquivo(usb + "/product", "SAT\n", erro) &&
         d.CriaArquivo(diretorioTty + "/dev", "166:0\n", erro) &&
         d.CriaLink("../../../1-1:1.0", diretorioTty + "/device", erro) &&
         d.CriaLink("../../devices/usb1/1-1/1-1:1.0/tty/" + tty,
                    raiz + "/class/tty/" + tty, erro) &&
         d.CriaLink("../../../devices/usb1/1-1", raiz + "/bus/usb/devices/1-1",
                    erro);
}

}  // namespace satctl
