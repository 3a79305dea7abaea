// x86: sixteen characters in one SSSE3 register where the processor has it
// (every x86 of the last fifteen years, but not every one a point of sale
// may run on), the portable blocks where it does not.
#include "encoding/blocos_base64.h"

#include <tmmintrin.h>

#include <cstring>

#include "encoding/grupos_base64.h"

namespace {

// Sixteen characters at `p` into twelve bytes at `saida`; false, with
// nothing written, when one of them is not a data character. Each byte is
// classed by its two nibbles: a character is data exactly when the classes
// of its low and its high nibble share no bit; its 6-bit value is then the
// byte plus an offset chosen by its high nibble ('/' apart, the one data
// character that shares its high nibble with non-data ones of another
// offset).
__attribute__((target("ssse3"), always_inline)) inline bool Bloco(
    const unsigned char* p, unsigned char* saida) {
  const __m128i texto = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i alto = _mm_and_si128(_mm_srli_epi32(texto, 4), nibble);
  const __m128i baixo = _mm_and_si128(texto, nibble);
  const __m128i classeBaixo = _mm_shuffle_epi8(
      _mm_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                    0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A),
      baixo);
  const __m128i classeAlto = _mm_shuffle_epi8(
      _mm_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10,
                    0x10, 0x10, 0x10, 0x10, 0x10, 0x10),
      alto);
  const __m128i fora = _mm_and_si128(classeBaixo, classeAlto);
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(fora, _mm_setzero_si128())) != 0xFFFF)
    return false;
  const __m128i barra = _mm_cmpeq_epi8(texto, _mm_set1_epi8('/'));
  const __m128i deslocamento = _mm_shuffle_epi8(
      _mm_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0),
      _mm_add_epi8(barra, alto));
  const __m128i valores = _mm_add_epi8(texto, deslocamento);
  // Pairs of 6-bit values into 12 bits, pairs of those into the group's 24
  // bits, then the three bytes of each group in order, most significant
  // first.
  const __m128i pares = _mm_maddubs_epi16(valores, _mm_set1_epi32(0x01400140));
  const __m128i grupos = _mm_madd_epi16(pares, _mm_set1_epi32(0x00011000));
  const __m128i bytes = _mm_shuffle_epi8(
      grupos,
      _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
  // Twelve bytes and not sixteen: nothing past the group may change.
  _mm_storel_epi64(reinterpret_cast<__m128i*>(saida), bytes);
  const int resto = _mm_cvtsi128_si32(_mm_srli_si128(bytes, 8));
  std::memcpy(saida + 8, &resto, 4);
  return true;
}

__attribute__((target("ssse3"))) std::size_t BlocosSsse3(const unsigned char* p,
                                                         std::size_t n,
                                                         unsigned char* saida) {
  std::size_t i = 0;
  while (i < n && Bloco(p + 16 * i, saida + 12 * i)) ++i;
  return i;
}

bool TemSsse3() {
  static const bool tem = [] {
    __builtin_cpu_init();  // idempotent; safe however early the first call
    return __builtin_cpu_supports("ssse3") != 0;
  }();
  return tem;
}

}  // namespace

std::size_t DecodificaBlocosBase64(const unsigned char* p, std::size_t n,
                                   unsigned char* saida) {
  return TemSsse3() ? BlocosSsse3(p, n, saida)
                    : DecodificaBlocosPortavel(p, n, saida);
}
