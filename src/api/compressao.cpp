#include "api/compressao.h"

#include <zlib.h>

std::int32_t ComprimeDados(std::initializer_list<std::string_view> partes,
                           std::uint8_t* destino) {
  z_stream z{};
  if (deflateInit(&z, 2) != Z_OK) return -1;
  z.next_out = destino;
  z.avail_out = static_cast<uInt>(kTamanhoBufferCompressao);
  // Input fed in pieces without a flush gives the stream that one piece
  // would: deflate decides its blocks by what it has buffered, not by where
  // its input was cut.
  bool certo = true;
  for (std::string_view parte : partes) {
    // zlib reads through next_in and never writes.
    z.next_in =
        const_cast<Bytef*>(reinterpret_cast<const Bytef*>(parte.data()));
    z.avail_in = static_cast<uInt>(parte.size());
    while (certo && z.avail_in > 0)
      certo = deflate(&z, Z_NO_FLUSH) == Z_OK && z.avail_out > 0;
  }
  certo = certo && deflate(&z, Z_FINISH) == Z_STREAM_END;
  const uLong tamanho = z.total_out;
  deflateEnd(&z);
  if (!certo) return -1;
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
