#include "encoding/base64.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "encoding/blocos_base64.h"
#include "encoding/grupos_base64.h"

namespace {

// The buffer with a guard area behind it; both zero at load.
struct AreaDecodificada {
  unsigned char dados[kTamanhoBufferDecodificado];
  unsigned char guarda[kTamanhoGuardaDecodificado];
};

AreaDecodificada Area;

// Every byte of the buffer from here to its end is zero, unless a host wrote
// there.
std::size_t Escrito = 0;

}  // namespace

unsigned char* BufferDecodificado() { return Area.dados; }

void LimpaBufferDecodificado() {
  std::size_t n = Escrito;
  while (n < kTamanhoBufferDecodificado && Area.dados[n] != 0) ++n;
  std::memset(Area.dados, 0, n);
  Escrito = 0;
}

const unsigned char* GuardaBufferDecodificado() { return Area.guarda; }

std::size_t DecodificaBase64(const char* texto) {
  if (texto == nullptr) return 0;
  return DecodificaBase64(std::string_view(texto));
}

namespace {

// The decoder; with `kAteSeparador`, the text also ends at its first '|' or
// zero byte.
template <bool kAteSeparador>
std::size_t Decodifica(std::string_view texto) {
  const auto* p = reinterpret_cast<const unsigned char*>(texto.data());
  const unsigned char* fim = p + texto.size();
  unsigned char* const saida = Area.dados;
  std::size_t posicao = 0;
  while (p < fim) {
    // Runs of data characters, the common case: sixteen at a time, then
    // four.
    const std::size_t blocos = std::min<std::size_t>(
        (fim - p) / 16, (kTamanhoBufferDecodificado - posicao) / 12);
    const std::size_t feitos =
        DecodificaBlocosBase64(p, blocos, saida + posicao);
    p += feitos * 16;
    posicao += feitos * 12;
    if (fim - p >= 4 && kTamanhoBufferDecodificado - posicao >= 3) {
      const std::uint32_t g = Grupo(p);
      if (!(g & kForaDoAlfabeto)) {
        EscreveGrupo(saida + posicao, g);
        posicao += 3;
        p += 4;
        continue;
      }
    }
    // One group: up to four data characters, non-data ones skipped.
    unsigned s[4] = {0, 0, 0, 0};
    std::size_t k = 0;
    while (k < 4 && p < fim) {
      if (kAteSeparador && (*p == '|' || *p == '\0')) {
        fim = p;
        break;
      }
      const std::int8_t valor = kTabelaBase64[*p++];
      if (valor != kNaoDado) s[k++] = static_cast<unsigned>(valor);
    }
    if (k < 2) continue;  // nothing to write: the text has ended
    const unsigned char bytes[3] = {
        static_cast<unsigned char>((s[0] << 2) | (s[1] >> 4)),
        static_cast<unsigned char>(((s[1] & 15) << 4) | (s[2] >> 2)),
        static_cast<unsigned char>(((s[2] & 3) << 6) | s[3]),
    };
    std::size_t n = k - 1;
    const std::size_t livre = kTamanhoBufferDecodificado - posicao;
    if (n > livre) n = livre;
    std::memcpy(saida + posicao, bytes, n);
    posicao += n;
    if (posicao == kTamanhoBufferDecodificado) break;
  }
  if (posicao > Escrito) Escrito = posicao;
  return posicao;
}

}  // namespace

std::size_t DecodificaBase64(std::string_view texto) {
  return Decodifica<false>(texto);
}

std::size_t SubstituiDecodificado(std::string_view area) {
  // What the clear would cover, found before the decode overwrites it.
  std::size_t fimAntigo = Escrito;
  while (fimAntigo < kTamanhoBufferDecodificado && Area.dados[fimAntigo] != 0)
    ++fimAntigo;
  Escrito = 0;
  const std::size_t n = Decodifica<true>(area);
  if (fimAntigo > n) std::memset(Area.dados + n, 0, fimAntigo - n);
  return n;
}
