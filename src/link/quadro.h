// The link frames: the request the library writes and the response it reads.
#pragma once

#include <cstddef>
#include <cstdint>

// A request frame adds 9 bytes to its payload; a response frame 14.
inline constexpr std::size_t kCabecalhoRequisicao = 9;
inline constexpr std::size_t kCabecalhoResposta = 14;
// Bytes of a response before its payload; the payload length is in the last
// four of them.
inline constexpr std::size_t kInicioPayloadResposta = 13;

// Largest payload a response may carry: it must fit BufferRecepcao whole.
inline constexpr std::uint32_t kMaximoPayloadResposta = 2097152 - 14;

inline constexpr std::uint8_t kControleDados = 1;

struct RegistroQuadro {
  std::uint8_t controle;
  std::uint8_t sequencia;
  std::uint8_t cabecalhoRequisicao[2];
  std::uint32_t tamanhoRequisicao;
  const std::uint8_t* payloadRequisicao;
  std::uint8_t cabecalhoResposta[3];
  std::uint32_t valorCabecalhoResposta;
  std::uint32_t tamanhoResposta;
  std::uint8_t* payloadResposta;
  std::uint8_t checksumResposta;
};

std::uint32_t LeU32(const std::uint8_t* bytes);

// Writes the request frame into BufferQuadro from its first byte; returns its
// length. The caller ensures that it fits.
std::int32_t MontaQuadro(const RegistroQuadro& registro);

// Takes apart the response at the start of BufferRecepcao, of which
// `recebidos` bytes arrived: 1 for a data frame with a matching checksum, -2
// for a mismatch, 6/17/21/22 for those control frames, -1 for any other code.
// Reads nothing past `recebidos` (missing bytes read as zero) and copies at
// most kMaximoPayloadResposta payload bytes.
std::int32_t InterpretaQuadro(RegistroQuadro& registro, std::size_t recebidos);
