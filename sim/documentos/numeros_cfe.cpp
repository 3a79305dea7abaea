/*
 * Converts CF-e numbers between layout text and scaled 64-bit integers, and multiplies and divides
 * them without floating point. Text becomes an integer in LeNumeroLeiaute and goes back out
 * through FormataFixo, so both sides must agree on the scale. MultiplicaDivide keeps the whole
 * product in two 64-bit halves until the division is done, so a large product loses no digits. No
 * state is kept between calls.
 */
#include "sim/documentos/numeros_cfe.h"

#include <cstdio>

namespace satsim {

namespace {

bool Digito(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// "12.5" with escala 2 accumulates 125 with lidas 1, then gains one zero: 1250. Keep inteiros plus
// escala at 18 or less, so that the widest number fits int64_t.
std::optional<int64_t> LeNumeroLeiaute(std::string_view t, int inteiros,
                                       int minDecimais, int maxDecimais,
                                       int escala) {
  const size_t ponto = t.find('.');
  const std::string_view parteInteira = t.substr(0, ponto);
  const std::string_view decimais = ponto == std::string_view::npos
                                        ? std::string_view{}
                                        : t.substr(ponto + 1);
  if (parteInteira.empty() ||
      parteInteira.size() > static_cast<size_t>(inteiros))
    return std::nullopt;
  // "0" and "0.5" pass; "05" and "00" do not.
  if (parteInteira.size() > 1 && parteInteira[0] == '0') return std::nullopt;
  if (ponto != std::string_view::npos &&
      (decimais.size() < static_cast<size_t>(minDecimais) ||
       decimais.size() > static_cast<size_t>(maxDecimais)))
    return std::nullopt;
  int64_t v = 0;
  for (char c : parteInteira) {
    if (!Digito(c)) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  int lidas = 0;
  for (char c : decimais) {
    if (!Digito(c)) return std::nullopt;
    v = v * 10 + (c - '0');
    ++lidas;
  }
  for (; lidas < escala; ++lidas) v *= 10;
  return v;
}

std::string FormataFixo(int64_t valor, int casas) {
  int64_t escala = 1;
  for (int i = 0; i < casas; ++i) escala *= 10;
  // The sign is taken apart first because -5 / 100 is 0 and would lose it: -5 with casas 2 must
  // give "-0.05".
  const bool negativo = valor < 0;
  if (negativo) valor = -valor;
  char t[48];
  if (casas == 0)
    std::snprintf(t, sizeof t, "%s%lld", negativo ? "-" : "",
                  static_cast<long long>(valor));
  else
    std::snprintf(t, sizeof t, "%s%lld.%0*lld", negativo ? "-" : "",
                  static_cast<long long>(valor / escala), casas,
                  static_cast<long long>(valor % escala));
  return t;
}

namespace {

// Unsigned 128-bit numbers in two halves: 32-bit targets have no such type.
struct U128 {
  uint64_t alto = 0, baixo = 0;
};

U128 MultiplicaLongo(uint64_t a, uint64_t b) {
  const uint64_t a0 = a & 0xFFFFFFFF, a1 = a >> 32;
  const uint64_t b0 = b & 0xFFFFFFFF, b1 = b >> 32;
  const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  // Three terms below 2^32 cannot overflow 64 bits; the upper half of this sum is the carry into
  // alto.
  const uint64_t meio = (p00 >> 32) + (p01 & 0xFFFFFFFF) + (p10 & 0xFFFFFFFF);
  U128 r;
  r.baixo = (meio << 32) | (p00 & 0xFFFFFFFF);
  r.alto = p11 + (p01 >> 32) + (p10 >> 32) + (meio >> 32);
  return r;
}

// n / d, bit by bit; d is not 0.
U128 DivideLongo(U128 n, uint64_t d) {
  U128 q;
  uint64_t resto = 0;
  for (int i = 127; i >= 0; --i) {
    const uint64_t bit =
        i >= 64 ? (n.alto >> (i - 64)) & 1 : (n.baixo >> i) & 1;
    // A bit shifted out of resto means the real remainder is 2^64 or more, so d fits; the unsigned
    // subtraction wraps to the right value.
    const bool estoura = resto >> 63;
    resto = (resto << 1) | bit;
    if (estoura || resto >= d) {
      resto -= d;
      if (i >= 64)
        q.alto |= uint64_t{1} << (i - 64);
      else
        q.baixo |= uint64_t{1} << i;
    }
  }
  return q;
}

uint64_t Magnitude(int64_t v) {
  // Negating as unsigned also covers INT64_MIN, whose magnitude, 2^63, has no int64_t form.
  return v < 0 ? uint64_t{0} - static_cast<uint64_t>(v)
               : static_cast<uint64_t>(v);
}

}  // namespace

// Works on magnitudes and signs apart. For 15 * 101 / 10, 1515 + 5 = 1520 gives 152 rounded;
// truncated it gives 151. The divisor must not be 0.
int64_t MultiplicaDivide(int64_t a, int64_t b, int64_t divisor,
                         bool arredonda) {
  // (a * b + metade) / divisor in 128 bits, the division toward zero, as a
  // 128-bit integer type computes it.
  const bool negativo = (a < 0) != (b < 0) && a != 0 && b != 0;
  const bool divisorNegativo = divisor < 0;
  const uint64_t d = Magnitude(divisor);
  const uint64_t metade = arredonda ? static_cast<uint64_t>(divisor / 2) : 0;
  U128 m = MultiplicaLongo(Magnitude(a), Magnitude(b));
  // The signed sum of the product and the half-divisor.
  bool somaNegativa = negativo;
  const uint64_t meia = Magnitude(static_cast<int64_t>(metade));
  const bool metadeNegativa = divisorNegativo && arredonda;
  if (somaNegativa == metadeNegativa) {
    const uint64_t antes = m.baixo;
    m.baixo += meia;
    // A sum smaller than what it started from has wrapped, so the carry goes to alto.
    if (m.baixo < antes) ++m.alto;
  } else if (m.alto != 0 || m.baixo >= meia) {
    const uint64_t antes = m.baixo;
    m.baixo -= meia;
    if (m.baixo > antes) --m.alto;
  } else {
    m.baixo = meia - m.baixo;
    somaNegativa = !somaNegativa;
  }
  const U128 q = DivideLongo(m, d);
  const bool resultadoNegativo = somaNegativa != divisorNegativo;
  // Tested before the casts below, which hold only for a quotient up to INT64_MAX.
  const bool grande = q.alto != 0 || q.baixo > uint64_t{INT64_MAX};
  if (!resultadoNegativo)
    return grande || static_cast<int64_t>(q.baixo) > kMaiorValorCentavos
               ? kMaiorValorCentavos + 1
               : static_cast<int64_t>(q.baixo);
  return grande ? INT64_MIN : -static_cast<int64_t>(q.baixo);
}

}  // namespace satsim
