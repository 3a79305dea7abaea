// Any bytes at the start of the receive buffer are taken apart without
// reading or writing past a buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "link/buffers_transporte.h"
#include "link/quadro.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados,
                                      std::size_t n) {
  static bool pronto = (AlocaBuffersTransporte(), true);
  static std::vector<std::uint8_t> payload(kTamanhoBufferRecepcao);
  (void)pronto;
  n = n < kTamanhoBufferRecepcao ? n : kTamanhoBufferRecepcao;
  // The buffer is all zero again but for this input, as the exchange leaves
  // it, at the cost of what the last input wrote.
  LimpaBuffersTransporte();
  std::memcpy(BuffersTransporte.BufferRecepcao, dados, n);
  Alarga(EscritaTransporte.recepcao, n);
  RegistroQuadro registro{};
  registro.payloadResposta = payload.data();
  InterpretaQuadro(registro, n);
  return 0;
}
