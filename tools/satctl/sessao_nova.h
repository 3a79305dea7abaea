// satctl's own default session number: drawn afresh in every run from the
// time and the process id, so that consecutive runs differ (the library's
// GeraNumeroSessao starts the same sequence in every process).
#pragma once

#include <cstdint>

namespace satctl {

inline constexpr std::int32_t kMaximoSessao = 999999;

// A number in 1..999999 for `milissegundos` since the epoch and `processo`:
// runs a few milliseconds or a few process ids apart get other numbers.
std::int32_t NumeroSessaoDe(std::int64_t milissegundos, unsigned long processo);

// NumeroSessaoDe the calendar clock now and this process's id.
std::int32_t NumeroSessaoNovo();

}  // namespace satctl
