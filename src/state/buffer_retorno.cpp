#include "state/buffer_retorno.h"

#include <cstdint>
#include <cstring>

char BufferRetorno[kTamanhoBufferRetorno];

namespace {

// Every byte from here to the end is zero, unless a host wrote there.
std::size_t Escrito = 0;

}  // namespace

void MarcaEscritaRetorno(const char* fim) {
  const auto inicio = reinterpret_cast<std::uintptr_t>(BufferRetorno);
  const auto ate = reinterpret_cast<std::uintptr_t>(fim);
  if (ate < inicio || ate - inicio > kTamanhoBufferRetorno) return;
  const std::size_t n = ate - inicio;
  if (n > Escrito) Escrito = n;
}

void LimpaBufferRetorno() {
  std::size_t n = Escrito;
  while (n < kTamanhoBufferRetorno && BufferRetorno[n] != '\0') ++n;
  std::memset(BufferRetorno, 0, n);
  Escrito = 0;
}
