// The five heap buffers of the transport, allocated once at load.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kTamanhoBufferRecepcao = 2097152;
inline constexpr std::size_t kTamanhoBufferLeitura = 1024000;
inline constexpr std::size_t kTamanhoBufferRequisicao = 2097152;
inline constexpr std::size_t kTamanhoCopiaRequisicao = 2097152;
inline constexpr std::size_t kTamanhoBufferQuadro = 1577864;

struct RegistroBuffersTransporte {
  std::uint8_t* BufferRecepcao;
  std::uint8_t* BufferLeitura;
  char* BufferRequisicao;
  std::uint8_t* CopiaRequisicao;
  std::uint8_t* BufferQuadro;
};

extern RegistroBuffersTransporte BuffersTransporte;

// How far each buffer has been written since it was last cleared: every byte
// from there to its end is zero. Whoever writes into a buffer widens its
// extent with Alarga.
struct RegistroEscritaTransporte {
  std::size_t recepcao;
  std::size_t leitura;
  std::size_t requisicao;
  std::size_t copia;
  std::size_t quadro;
};

extern RegistroEscritaTransporte EscritaTransporte;

// Widens an extent to cover the bytes before `fim`.
inline void Alarga(std::size_t& extensao, std::size_t fim) {
  if (fim > extensao) extensao = fim;
}

// Allocates the buffers that are missing, zero-filled.
void AlocaBuffersTransporte();
void LiberaBuffersTransporte();

// True when all five are allocated.
bool BuffersTransporteProntos();

// Clears all five: each over the extent written since its last clear, which
// leaves it all zero, as a clear over its full size would.
void LimpaBuffersTransporte();
