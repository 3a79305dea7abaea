#include "api/documento.h"

#include <cstring>
#include <string_view>

#include "encoding/base64.h"

void DecodificaCampoDocumento(const char* campo) {
  if (campo == nullptr) return;
  // Two plain scans: a document runs to hundreds of kilobytes.
  const std::size_t n = std::strlen(campo);
  const void* barra = std::memchr(campo, '|', n);
  DecodificaBase64(std::string_view(
      campo, barra != nullptr ? static_cast<const char*>(barra) - campo : n));
}

const char* AposSeparador(const char* texto, std::size_t k) {
  const char* p = texto;
  for (std::size_t i = 0; i < k; ++i) {
    p = std::strchr(p, '|');
    if (p == nullptr) return nullptr;
    ++p;
  }
  return p;
}
