// Any reply text gives a serial number inside it, or none; the text is cut
// only where it had a '|'.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "portmap/extrai_numero_serie.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados,
                                      std::size_t n) {
  std::string texto(reinterpret_cast<const char*>(dados), n);
  const std::string original = texto.c_str();
  char* serie = ExtraiNumeroSerie(texto.data());
  if (serie != nullptr &&
      (serie < texto.data() || serie > texto.data() + original.size()))
    __builtin_trap();
  for (std::size_t i = 0; i < original.size(); ++i)
    if (texto[i] != original[i] && (original[i] != '|' || texto[i] != '\0'))
      __builtin_trap();
  // Going on from the saved position stays inside the same text.
  ExtraiNumeroSerie(nullptr);
  return 0;
}
