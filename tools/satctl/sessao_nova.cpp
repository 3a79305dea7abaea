#include "sessao_nova.h"

#include <chrono>

#include "plataforma/plataforma.h"

namespace satctl {

namespace {

// A prime step per process id: two runs differ unless their times and ids
// differ by exactly a cancelling amount.
constexpr std::uint64_t kPassoProcesso = 7919;

}  // namespace

std::int32_t NumeroSessaoDe(std::int64_t milissegundos,
                            unsigned long processo) {
  const std::uint64_t base =
      static_cast<std::uint64_t>(milissegundos) + kPassoProcesso * processo;
  return static_cast<std::int32_t>(base % kMaximoSessao) + 1;
}

std::int32_t NumeroSessaoNovo() {
  const auto agora = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return NumeroSessaoDe(agora.count(), IdProcesso());
}

}  // namespace satctl
