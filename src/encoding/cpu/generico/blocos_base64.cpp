// Processors without a faster way: the portable blocks.
#include "encoding/blocos_base64.h"

#include "encoding/grupos_base64.h"

std::size_t DecodificaBlocosBase64(const unsigned char* p, std::size_t n,
                                   unsigned char* saida) {
  return DecodificaBlocosPortavel(p, n, saida);
}
