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

void AlocaBuffersTransporte();
void LiberaBuffersTransporte();

// True when all five are allocated.
bool BuffersTransporteProntos();

// Clears all five over their full size.
void LimpaBuffersTransporte();
