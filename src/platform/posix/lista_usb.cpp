// The USB enumerator: every USB device of sysfs (interfaces have no
// idVendor and are left out).
#include <utility>

#include "platform/plataforma.h"
#include "platform/posix/arvore_sysfs.h"

bool PlataformaListaUSB(std::vector<DispositivoUSB>& lista) {
  try {
    lista.clear();
    const std::string dispositivos = RaizSysfs() + "/bus/usb/devices";
    std::vector<std::string> nomes;
    if (!ListaDiretorio(dispositivos, nomes)) return false;
    for (const std::string& nome : nomes) {
      const std::string diretorio = dispositivos + "/" + nome;
      if (!TemArquivo(diretorio, "idVendor")) continue;
      // A device whose ids cannot be read is still listed, with its flags false, so that the core
      // decides what to do with it.
      IdsUSB ids = DescreveUSB(diretorio);
      std::string descricao;
      DispositivoUSB d;
      d.temIdDispositivo = ids.temIdInstancia;
      d.idDispositivo = std::move(ids.idInstancia);
      // Only whether the description can be read is passed on; its text is dropped.
      d.temDescricao = LeAtributo(diretorio + "/product", descricao);
      d.temIdHardware = ids.temIdHardware;
      d.primeiroIdHardware = std::move(ids.primeiroIdHardware);
      lista.push_back(std::move(d));
    }
    return true;
  } catch (...) {
    // The interface promises not to throw, so an allocation failure ends here, and the caller gets
    // an empty list rather than a partial one.
    lista.clear();
    return false;
  }
}
