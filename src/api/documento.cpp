/*
 * Finds a reply field by counting '|' and hands the area it starts to the decoder.
 */
#include "api/documento.h"

#include <cstring>
#include <string_view>

#include "encoding/base64.h"
#include "state/buffer_retorno.h"

void DecodificaCampoDocumento(std::string_view area) {
  SubstituiDecodificado(area);
}

std::string_view CampoDaResposta(const char* campo) {
  if (campo == nullptr) return {};
  // `campo` must point into BufferRetorno: the length is measured from it to the buffer's end.
  return std::string_view(campo, BufferRetorno + kTamanhoBufferRetorno - campo);
}

const char* AposSeparador(const char* texto, std::size_t k) {
  const char* p = texto;
  // With "a|b|c", k = 1 gives "b|c" and k = 0 the whole text.
  for (std::size_t i = 0; i < k; ++i) {
    p = std::strchr(p, '|');
    if (p == nullptr) return nullptr;
    ++p;
  }
  return p;
}
