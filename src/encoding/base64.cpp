#include "encoding/base64.h"

#include <algorithm>
#include <array>
#include <bit>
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

// For whole groups: the character at place i of a group, already moved to
// where its bits land among the group's three bytes (byte 0 in the low
// eight bits). A non-data character sets bit 24, which no data character
// does, so one test over a group's OR finds any of them.
constexpr std::uint32_t kForaDoAlfabeto = 0x01000000;

constexpr std::array<std::uint32_t, 256> MontaTabelaLugar(int lugar) {
  std::array<std::uint32_t, 256> tabela{};
  for (int c = 0; c < 256; ++c) {
    const std::int8_t v = kTabelaBase64[c];
    if (v == kNaoDado) {
      tabela[c] = kForaDoAlfabeto;
      continue;
    }
    const std::uint32_t u = static_cast<std::uint32_t>(v);
    const std::uint32_t grupo = u << (18 - 6 * lugar);  // 24 bits, big end
    tabela[c] =
        (grupo >> 16 & 0xFF) | (grupo >> 8 & 0xFF) << 8 | (grupo & 0xFF) << 16;
  }
  return tabela;
}

constexpr std::array<std::uint32_t, 256> kLugar0 = MontaTabelaLugar(0);
constexpr std::array<std::uint32_t, 256> kLugar1 = MontaTabelaLugar(1);
constexpr std::array<std::uint32_t, 256> kLugar2 = MontaTabelaLugar(2);
constexpr std::array<std::uint32_t, 256> kLugar3 = MontaTabelaLugar(3);

// The three bytes of the group at `p`, in the low 24 bits, or bit 24 set.
inline std::uint32_t Grupo(const unsigned char* p) {
  return kLugar0[p[0]] | kLugar1[p[1]] | kLugar2[p[2]] | kLugar3[p[3]];
}

// Writes the group's three bytes, and nothing past them.
inline void EscreveGrupo(unsigned char* saida, std::uint32_t g) {
  saida[0] = static_cast<unsigned char>(g);
  saida[1] = static_cast<unsigned char>(g >> 8);
  saida[2] = static_cast<unsigned char>(g >> 16);
}

// Writes the group's three bytes and the zero above them, for a group that
// the next one overwrites: one store where the machine's byte order is the
// group's.
inline void EscreveGrupoLargo(unsigned char* saida, std::uint32_t g) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(saida, &g, 4);
  } else {
    EscreveGrupo(saida, g);
    saida[3] = 0;
  }
}

// Decodes up to `n` blocks of sixteen data characters into twelve bytes
// each, and stops in front of the first block that holds another character;
// returns the count decoded.
std::size_t DecodificaBlocos(const unsigned char* p, std::size_t n,
                             unsigned char* saida) {
  std::size_t i = 0;
  for (; i < n; ++i, p += 16, saida += 12) {
    const std::uint32_t g0 = Grupo(p), g1 = Grupo(p + 4), g2 = Grupo(p + 8),
                        g3 = Grupo(p + 12);
    if ((g0 | g1 | g2 | g3) & kForaDoAlfabeto) break;
    EscreveGrupoLargo(saida, g0);
    EscreveGrupoLargo(saida + 3, g1);
    EscreveGrupoLargo(saida + 6, g2);
    EscreveGrupo(saida + 9, g3);
  }
  return i;
}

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
    // Runs of data characters, the common case: sixteen at a time, then
    // four.
    const std::size_t blocos = std::min<std::size_t>(
        (fim - p) / 16, (kTamanhoBufferDecodificado - posicao) / 12);
    const std::size_t feitos = DecodificaBlocos(p, blocos, saida + posicao);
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
