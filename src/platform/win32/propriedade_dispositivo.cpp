#include "platform/win32/propriedade_dispositivo.h"

#include <cstring>
#include <vector>

bool LePrimeiroTextoPropriedade(HDEVINFO lista, SP_DEVINFO_DATA* dispositivo,
                                DWORD propriedade, DWORD tamanho,
                                std::string& texto) {
  std::vector<BYTE> area(tamanho, 0);
  if (!SetupDiGetDeviceRegistryPropertyA(lista, dispositivo, propriedade,
                                         nullptr, area.data(), tamanho,
                                         nullptr))
    return false;
  // A multi-string is NUL-separated; the first text ends at the first NUL,
  // and never past the area even if the driver left it unterminated.
  const char* inicio = reinterpret_cast<const char*>(area.data());
  texto.assign(inicio, strnlen(inicio, tamanho));
  return true;
}
