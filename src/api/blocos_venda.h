// The sale's working blocks: allocated on the first sale and kept for the
// process, so that a host that never sells never pays for them and a sale
// costs no allocation once they exist.
#pragma once

#include <cstddef>
#include <cstdint>

#include "api/compressao.h"

// The size the compressor and the inflater take as their destination's.
inline constexpr std::size_t kTamanhoBlocoVenda = kTamanhoBufferCompressao;

struct RegistroBlocosVenda {
  std::uint8_t* compactada;  // the compressed sale
  std::uint8_t* payload;     // code, '|', length, compressed sale
  std::uint8_t* inflado;     // the receipt's inflated text
};

extern RegistroBlocosVenda BlocosVenda;

// Allocates whichever block is still missing; false when one cannot be had.
bool ReservaBlocosVenda();

// Called at unload.
void LiberaBlocosVenda();
