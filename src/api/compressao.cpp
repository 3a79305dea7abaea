#include "api/compressao.h"

#include <zlib.h>

#include <cstring>

std::int32_t ComprimeDados(const char* texto, std::uint8_t* destino) {
  uLongf tamanho = kTamanhoBufferCompressao;
  int resultado =
      compress2(destino, &tamanho, reinterpret_cast<const Bytef*>(texto),
                static_cast<uLong>(std::strlen(texto)), 2);
  if (resultado != Z_OK) return -1;
  return static_cast<std::int32_t>(tamanho);
}

std::int32_t DescomprimeDados(const std::uint8_t* origem,
                              std::size_t disponivel, std::uint8_t* destino) {
  uLongf tamanho = kTamanhoBufferCompressao - 1;
  uLong consumidos = static_cast<uLong>(disponivel);
  // uncompress2 takes only what the stream holds, whatever follows it.
  uncompress2(destino, &tamanho, origem, &consumidos);
  return static_cast<std::int32_t>(tamanho);
}
