// Numbers in the forms the CF-e layout gives them, in fixed point.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace satsim {

// A layout number: no sign, at most `inteiros` integer digits with no
// leading zero, and either no decimals or from `minDecimais` to
// `maxDecimais` of them after a '.'. Its value scaled by 10^escala (escala
// at least maxDecimais); none when the text is not in that form.
std::optional<int64_t> LeNumeroLeiaute(std::string_view texto, int inteiros,
                                       int minDecimais, int maxDecimais,
                                       int escala);

// "123.45" for 12345 with casas 2.
std::string FormataFixo(int64_t valor, int casas);

// The largest value a CF-e carries: 13 integer digits, in cents.
inline constexpr int64_t kMaiorValorCentavos = 999'999'999'999'999;

// a * b / divisor for non-negative values, rounded half up, or truncated;
// a result above kMaiorValorCentavos comes back as kMaiorValorCentavos + 1.
int64_t MultiplicaDivide(int64_t a, int64_t b, int64_t divisor,
                         bool arredonda = true);

}  // namespace satsim
