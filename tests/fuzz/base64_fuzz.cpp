// Any text decodes within the decoded-document buffer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "encoding/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados,
                                      std::size_t n) {
  const std::string texto(reinterpret_cast<const char*>(dados), n);
  DecodificaBase64(texto.c_str());
  return 0;
}
