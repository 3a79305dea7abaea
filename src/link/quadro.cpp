/*
 * Builds request frames in one shared transport buffer and takes responses apart from another.
 * MontaQuadro lays out header, length, payload and checksum; InterpretaQuadro branches on the
 * first byte and fills the caller's record, whose payloadResposta must already point to room for
 * the payload. Both directions use little-endian lengths and an 8-bit sum that leaves out the
 * control byte.
 */
#include "link/quadro.h"

#include <algorithm>
#include <cstring>

#include "link/buffers_transporte.h"
#include "link/saida_padrao.h"

std::uint32_t LeU32(const std::uint8_t* b) {
  // Each byte is widened before its shift, since b[3] << 24 as an int could overflow; 2C 01 00 00
  // reads as 300.
  return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 |
         std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
}

namespace {

// The low 8 bits of the sum of `n` bytes. A 32-bit sum has the same low 8
// bits, and blocks of a fixed size let the compiler add many bytes at once.
std::uint8_t SomaBytes(const std::uint8_t* bytes, std::size_t n) {
  constexpr std::size_t kBloco = 64;
  std::uint32_t soma = 0;
  std::size_t i = 0;
  for (; i + kBloco <= n; i += kBloco) {
    for (std::size_t j = 0; j < kBloco; ++j) soma += bytes[i + j];
  }
  for (; i < n; ++i) soma += bytes[i];
  return static_cast<std::uint8_t>(soma);
}

}  // namespace

std::int32_t MontaQuadro(const RegistroQuadro& r) {
  std::uint8_t* q = BuffersTransporte.BufferQuadro;
  const std::uint32_t l = r.tamanhoRequisicao;
  q[0] = kControleDados;
  q[1] = r.sequencia;
  q[2] = r.cabecalhoRequisicao[0];
  q[3] = r.cabecalhoRequisicao[1];
  for (int i = 0; i < 4; ++i) q[4 + i] = static_cast<std::uint8_t>(l >> 8 * i);
  if (l > 0) std::memcpy(q + 8, r.payloadRequisicao, l);
  // The sum covers 7 header bytes and the payload: for l = 3 it spans q[1] to q[10] and lands in
  // q[11], making 12 bytes.
  q[8 + l] = SomaBytes(q + 1, 7 + std::size_t{l});
  Alarga(EscritaTransporte.quadro, std::size_t{l} + kCabecalhoRequisicao);
  return static_cast<std::int32_t>(l + kCabecalhoRequisicao);
}

std::int32_t InterpretaQuadro(RegistroQuadro& r, std::size_t recebidos) {
  const std::uint8_t* f = BuffersTransporte.BufferRecepcao;
  // Bytes that never arrived read as zero, as the cleared buffer holds them.
  auto byte = [&](std::size_t i) -> std::uint8_t {
    return i < recebidos && i < kTamanhoBufferRecepcao ? f[i] : 0;
  };
  r.controle = byte(0);
  switch (r.controle) {
    case kControleDados: {
      r.sequencia = byte(1);
      for (int i = 0; i < 3; ++i) r.cabecalhoResposta[i] = byte(2 + i);
      r.valorCabecalhoResposta = LeU32(f + 5);
      std::uint32_t d = LeU32(f + 9);
      if (d > kMaximoPayloadResposta) {
        EscreveSaidaPadrao(
            "BUG: Pacote excesivamente grande ser\xe1 truncado: %d bytes",
            static_cast<int>(d));
        d = kMaximoPayloadResposta;
      }
      r.tamanhoResposta = d;
      std::uint8_t soma = 0;
      for (std::size_t i = 1; i < kInicioPayloadResposta; ++i) soma += byte(i);
      // The payload bytes that arrived go over at once; the rest are zero.
      const std::size_t presentes = std::min(recebidos, kTamanhoBufferRecepcao);
      // With fewer than 13 bytes the unsigned subtraction would wrap, hence the test. With 20
      // received and d = 10, 7 are copied and 3 zeroed.
      const std::size_t chegaram =
          presentes > kInicioPayloadResposta
              ? std::min<std::size_t>(presentes - kInicioPayloadResposta, d)
              : 0;
      std::memcpy(r.payloadResposta, f + kInicioPayloadResposta, chegaram);
      std::memset(r.payloadResposta + chegaram, 0, d - chegaram);
      // Missing bytes count as zero, so only those that arrived need adding.
      soma += SomaBytes(f + kInicioPayloadResposta, chegaram);
      r.checksumResposta = byte(kInicioPayloadResposta + d);
      // A mismatch is reported only after the record and payload are filled.
      return soma == r.checksumResposta ? 1 : -2;
    }
    case 6:
      return 6;
    case 17:
    case 21:
      // Here the value follows a single header byte; the sequence and payload fields keep what the
      // caller put there.
      r.cabecalhoResposta[2] = byte(1);
      r.valorCabecalhoResposta = LeU32(f + 2);
      return r.controle;
    case 22:
      r.sequencia = byte(1);
      return 22;
    default:
      EscreveSaidaPadrao("Codigo Controle n\xe3o reconhecido %d", r.controle);
      return -1;
  }
}
