// Any text decodes within the decoded-document buffer, and the one-pass
// replacement of a document leaves exactly what the clear and the decode of
// the field up to its first '|' or zero byte leave.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "encoding/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados,
                                      std::size_t n) {
  const std::string texto(reinterpret_cast<const char*>(dados), n);
  DecodificaBase64(texto.c_str());

  LimpaBufferDecodificado();
  const std::size_t fim = texto.find_first_of(std::string_view("|\0", 2));
  const std::size_t k = DecodificaBase64(std::string_view(texto).substr(
      0, fim == std::string::npos ? texto.size() : fim));
  const std::string esperado(
      reinterpret_cast<const char*>(BufferDecodificado()), k + 1);
  if (SubstituiDecodificado(texto) != k ||
      std::memcmp(BufferDecodificado(), esperado.data(), k + 1) != 0)
    std::abort();
  return 0;
}
