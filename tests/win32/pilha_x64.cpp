#include "pilha.h"

// x64 has no callee-pops convention to measure.
std::optional<std::uint32_t> BytesRetiradosDaPilha(
    void*, const std::vector<std::uint32_t>&) {
  return std::nullopt;
}
