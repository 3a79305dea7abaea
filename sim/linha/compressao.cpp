/*
 * Inflates and compresses whole buffers with zlib. Inflation works through a fixed block so that
 * the size limit is enforced while the output grows, not after it has all been produced.
 */
#include "sim/linha/compressao.h"

#include <zlib.h>

#include <climits>

namespace satsim {

ResultadoInflacao InflaZlib(std::span<const uint8_t> fluxo, size_t limite,
                            std::string* saida) {
  saida->clear();
  // zlib counts input in a uInt, so a longer buffer would be truncated by the cast below.
  if (fluxo.size() > UINT_MAX) return ResultadoInflacao::corrompido;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return ResultadoInflacao::corrompido;
  z.next_in = const_cast<Bytef*>(fluxo.data());
  z.avail_in = static_cast<uInt>(fluxo.size());
  unsigned char bloco[16384];
  int rc = Z_OK;
  ResultadoInflacao resultado = ResultadoInflacao::ok;
  while (rc == Z_OK) {
    z.next_out = bloco;
    z.avail_out = sizeof bloco;
    rc = inflate(&z, Z_NO_FLUSH);
    // Also catches a call that can make no progress, as with empty input.
    if (rc != Z_OK && rc != Z_STREAM_END) {
      resultado = ResultadoInflacao::corrompido;
      break;
    }
    const size_t produzidos = sizeof bloco - z.avail_out;
    // Checked before appending, so saida never grows past limite; exactly limite bytes still pass.
    if (saida->size() + produzidos > limite) {
      resultado = ResultadoInflacao::grandeDemais;
      break;
    }
    saida->append(reinterpret_cast<const char*>(bloco), produzidos);
    // Input used up before the stream's end: the stream is cut short.
    if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
      // A full block is excluded from this test because zlib may still hold output to deliver on
      // the next pass.
      resultado = ResultadoInflacao::corrompido;
      break;
    }
  }
  inflateEnd(&z);
  // Partial output is dropped, so a caller sees text only with ok.
  if (resultado != ResultadoInflacao::ok) saida->clear();
  return resultado;
}

std::vector<uint8_t> ComprimeZlib(std::string_view texto) {
  // compressBound gives the worst-case size; compress2 then puts the real length in tamanho, and
  // the vector shrinks to it.
  uLongf tamanho = compressBound(static_cast<uLong>(texto.size()));
  std::vector<uint8_t> saida(tamanho);
  compress2(saida.data(), &tamanho,
            reinterpret_cast<const Bytef*>(texto.data()),
            static_cast<uLong>(texto.size()), Z_DEFAULT_COMPRESSION);
  saida.resize(tamanho);
  return saida;
}

}  // namespace satsim
