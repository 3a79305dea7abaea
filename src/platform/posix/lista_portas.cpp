// The serial-port class: every tty of sysfs whose device sits on a USB
// device.
#include <utility>

#include "platform/plataforma.h"
#include "platform/posix/arvore_sysfs.h"

bool PlataformaListaPortas(std::vector<DispositivoPorta>& lista) {
  try {
    lista.clear();
    const std::string raiz = RaizSysfs();
    const std::string classe = raiz + "/class/tty";
    std::vector<std::string> nomes;
    if (!ListaDiretorio(classe, nomes)) return false;
    std::string raizReal;
    if (!CaminhoReal(raiz, raizReal)) return false;
    for (const std::string& nome : nomes) {
      // Virtual terminals have no device link; platform UARTs have no USB
      // parent.
      std::string funcao, usb;
      if (!CaminhoReal(classe + "/" + nome + "/device", funcao) ||
          !SobeAteUSB(raizReal, funcao, usb))
        continue;
      IdsUSB ids = DescreveUSB(usb);
      DispositivoPorta d;
      d.temIdInstancia = ids.temIdInstancia;
      d.idInstancia = std::move(ids.idInstancia);
      d.chaveAbre = true;
      d.temIdHardware = ids.temIdHardware;
      d.primeiroIdHardware = std::move(ids.primeiroIdHardware);
      d.temNomePorta = true;
      d.nomePorta = nome;
      lista.push_back(std::move(d));
    }
    return true;
  } catch (...) {
    lista.clear();
    return false;
  }
}
