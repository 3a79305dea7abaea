#include "sim/documentos/numeros_cfe.h"

#include <cstdio>

namespace satsim {

namespace {

bool Digito(char c) { return c >= '0' && c <= '9'; }

}  // namespace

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

int64_t MultiplicaDivide(int64_t a, int64_t b, int64_t divisor,
                         bool arredonda) {
  __int128 p = static_cast<__int128>(a) * b;
  if (arredonda) p += divisor / 2;
  p /= divisor;
  return p > kMaiorValorCentavos ? kMaiorValorCentavos + 1
                                 : static_cast<int64_t>(p);
}

}  // namespace satsim
