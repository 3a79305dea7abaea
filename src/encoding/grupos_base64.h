// The groups of four Base64 characters that the decoder takes at once, and
// the portable way of decoding whole blocks of them.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

inline constexpr std::int8_t kNaoDado = -1;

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

inline constexpr std::array<std::int8_t, 256> kTabelaBase64 =
    MontaTabelaBase64();

static_assert(kTabelaBase64['A'] == 0 && kTabelaBase64['z'] == 51);
static_assert(kTabelaBase64['0'] == 52 && kTabelaBase64['/'] == 63);
static_assert(kTabelaBase64['='] == kNaoDado && kTabelaBase64['-'] == kNaoDado);

// For whole groups: the character at place i of a group, already moved to
// where its bits land among the group's three bytes (byte 0 in the low
// eight bits). A non-data character sets bit 24, which no data character
// does, so one test over a group's OR finds any of them.
inline constexpr std::uint32_t kForaDoAlfabeto = 0x01000000;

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

inline constexpr std::array<std::uint32_t, 256> kLugar0 = MontaTabelaLugar(0);
inline constexpr std::array<std::uint32_t, 256> kLugar1 = MontaTabelaLugar(1);
inline constexpr std::array<std::uint32_t, 256> kLugar2 = MontaTabelaLugar(2);
inline constexpr std::array<std::uint32_t, 256> kLugar3 = MontaTabelaLugar(3);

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

// Decodes up to `n` blocks of sixteen data characters at `p` into twelve
// bytes each at `saida`, and stops in front of the first block that holds
// another character. Writes nothing past the bytes it decodes; returns the
// count of blocks decoded.
std::size_t DecodificaBlocosPortavel(const unsigned char* p, std::size_t n,
                                     unsigned char* saida);
