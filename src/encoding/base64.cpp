#include "encoding/base64.h"

#include <array>
#include <cstdint>
#include <cstring>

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

constexpr std::int8_t kNaoDado = -1;

// 6-bit value of each byte of the standard alphabet; -1 for every other byte.
constexpr std::array<std::int8_t, 256> MontaTabelaBase64() {
  std::array<std::int8_t, 256> tabela{};
  for (auto& valor : tabela) valor = kNaoDado;
  constexpr char kAlfabeto[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) {
    tabela[static_cast<unsigned char>(kAlfabeto[i])] =
        static_cast<std::int8_t>(i);
  }
  return tabela;
}

constexpr std::array<std::int8_t, 256> kTabelaBase64 = MontaTabelaBase64();

static_assert(kTabelaBase64['A'] == 0 && kTabelaBase64['z'] == 51);
static_assert(kTabelaBase64['0'] == 52 && kTabelaBase64['/'] == 63);
static_assert(kTabelaBase64['='] == kNaoDado && kTabelaBase64['-'] == kNaoDado);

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

std::size_t DecodificaBase64(std::string_view texto) {
  const auto* p = reinterpret_cast<const unsigned char*>(texto.data());
  const unsigned char* const fim = p + texto.size();
  unsigned char* const saida = Area.dados;
  std::size_t posicao = 0;
  while (p < fim) {
    // Four data characters in a row, the common case, are a whole group.
    if (fim - p >= 4 && kTamanhoBufferDecodificado - posicao >= 3) {
      const int a = kTabelaBase64[p[0]], b = kTabelaBase64[p[1]],
                c = kTabelaBase64[p[2]], d = kTabelaBase64[p[3]];
      if ((a | b | c | d) >= 0) {
        const unsigned v =
            static_cast<unsigned>(a) << 18 | static_cast<unsigned>(b) << 12 |
            static_cast<unsigned>(c) << 6 | static_cast<unsigned>(d);
        saida[posicao] = static_cast<unsigned char>(v >> 16);
        saida[posicao + 1] = static_cast<unsigned char>(v >> 8);
        saida[posicao + 2] = static_cast<unsigned char>(v);
        posicao += 3;
        p += 4;
        continue;
      }
    }
    // One group: up to four data characters, non-data ones skipped.
    unsigned s[4] = {0, 0, 0, 0};
    std::size_t k = 0;
    while (k < 4 && p < fim) {
      const std::int8_t valor = kTabelaBase64[*p++];
      if (valor != kNaoDado) s[k++] = static_cast<unsigned>(valor);
    }
    if (k < 2) continue;  // nothing to write (only at the end of the text)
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
