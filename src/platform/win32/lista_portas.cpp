// The present devices of the "PORTS" class, through SetupDi and each
// device's hardware registry key.
#include <new>
#include <string>
#include <vector>

#include "platform/win32/propriedade_dispositivo.h"

namespace {

constexpr DWORD kTamanhoIdsHardware = 4096;

bool LeIdInstancia(HDEVINFO lista, SP_DEVINFO_DATA* dispositivo,
                   std::string& id) {
  DWORD tamanho = 0;
  // The size query fails by design (no area given) and reports the size
  // needed, terminator included.
  SetupDiGetDeviceInstanceIdA(lista, dispositivo, nullptr, 0, &tamanho);
  if (tamanho == 0) return false;
  std::vector<char> area(tamanho + 1, '\0');
  if (!SetupDiGetDeviceInstanceIdA(lista, dispositivo, area.data(), tamanho,
                                   nullptr))
    return false;
  id.assign(area.data());
  return true;
}

bool LeNomePorta(HKEY chave, std::string& nome) {
  DWORD tamanho = 0;
  if (RegQueryValueExA(chave, "PortName", nullptr, nullptr, nullptr,
                       &tamanho) != ERROR_SUCCESS)
    return false;
  // One byte more than asked, so that a value stored without its terminator
  // still reads as a text.
  std::vector<char> area(tamanho + 1, '\0');
  if (RegQueryValueExA(chave, "PortName", nullptr, nullptr,
                       reinterpret_cast<BYTE*>(area.data()),
                       &tamanho) != ERROR_SUCCESS)
    return false;
  nome.assign(area.data());
  return true;
}

// Closes the device key on every way out, an allocation failure included.
struct ChaveRegistro {
  HKEY chave;
  ~ChaveRegistro() {
    if (chave != INVALID_HANDLE_VALUE) RegCloseKey(chave);
  }
};

DispositivoPorta LeDispositivo(HDEVINFO lista, SP_DEVINFO_DATA* dados) {
  DispositivoPorta d;
  d.temIdInstancia = LeIdInstancia(lista, dados, d.idInstancia);
  const ChaveRegistro chave{SetupDiOpenDevRegKey(lista, dados, DICS_FLAG_GLOBAL,
                                                 0, DIREG_DEV, KEY_READ)};
  d.chaveAbre = chave.chave != INVALID_HANDLE_VALUE;
  if (!d.chaveAbre) return d;
  d.temIdHardware =
      LePrimeiroTextoPropriedade(lista, dados, SPDRP_HARDWAREID,
                                 kTamanhoIdsHardware, d.primeiroIdHardware);
  d.temNomePorta = LeNomePorta(chave.chave, d.nomePorta);
  return d;
}

bool ListaDispositivos(HDEVINFO lista, std::vector<DispositivoPorta>& saida) {
  try {
    SP_DEVINFO_DATA dados{};
    dados.cbSize = sizeof dados;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(lista, i, &dados); ++i)
      saida.push_back(LeDispositivo(lista, &dados));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

bool PlataformaListaPortas(std::vector<DispositivoPorta>& saida) {
  saida.clear();
  GUID classe{};
  DWORD necessarios = 0;
  if (!SetupDiClassGuidsFromNameA("PORTS", &classe, 1, &necessarios))
    return false;
  HDEVINFO lista =
      SetupDiGetClassDevsA(&classe, nullptr, nullptr, DIGCF_PRESENT);
  if (lista == INVALID_HANDLE_VALUE) return false;
  bool lida = ListaDispositivos(lista, saida);
  SetupDiDestroyDeviceInfoList(lista);
  return lida;
}
