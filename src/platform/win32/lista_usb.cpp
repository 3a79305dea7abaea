// The present devices below the "USB" enumerator, of every class.
#include <new>
#include <string>
#include <vector>

#include "platform/win32/propriedade_dispositivo.h"
// setupapi.h first: cfgmgr32.h relies on its types.
#include <cfgmgr32.h>

namespace {

constexpr ULONG kTamanhoIdDispositivo = 260;
constexpr DWORD kTamanhoDescricao = 1024;
constexpr DWORD kTamanhoIdsHardware = 4096;

DispositivoUSB LeDispositivo(HDEVINFO lista, SP_DEVINFO_DATA* dados) {
  DispositivoUSB d;
  char id[kTamanhoIdDispositivo] = {};
  d.temIdDispositivo =
      CM_Get_Device_IDA(dados->DevInst, id, kTamanhoIdDispositivo, 0) ==
      CR_SUCCESS;
  // Without an instance id the entry goes back at once, its description and hardware id never
  // queried; the caller still lists it.
  if (!d.temIdDispositivo) return d;
  d.idDispositivo.assign(id, strnlen(id, kTamanhoIdDispositivo));
  // Only whether a description could be read is kept; its text is dropped on return.
  std::string descricao;
  d.temDescricao = LePrimeiroTextoPropriedade(lista, dados, SPDRP_DEVICEDESC,
                                              kTamanhoDescricao, descricao);
  d.temIdHardware =
      LePrimeiroTextoPropriedade(lista, dados, SPDRP_HARDWAREID,
                                 kTamanhoIdsHardware, d.primeiroIdHardware);
  return d;
}

}  // namespace

// Empties `saida` first. After a false return caused by a failed allocation, it may still hold the
// devices read before it.
bool PlataformaListaUSB(std::vector<DispositivoUSB>& saida) {
  saida.clear();
  HDEVINFO lista = SetupDiGetClassDevsA(nullptr, "USB", nullptr,
                                        DIGCF_PRESENT | DIGCF_ALLCLASSES);
  if (lista == INVALID_HANDLE_VALUE) return false;
  bool lida = true;
  // An allocation failure is caught here so that it neither leaves this function nor skips the
  // release of the device list below.
  try {
    SP_DEVINFO_DATA dados{};
    // SetupDi checks this size and refuses the structure without it, so it is set before the first
    // call.
    dados.cbSize = sizeof dados;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(lista, i, &dados); ++i)
      saida.push_back(LeDispositivo(lista, &dados));
  } catch (const std::bad_alloc&) {
    lida = false;
  }
  SetupDiDestroyDeviceInfoList(lista);
  return lida;
}
