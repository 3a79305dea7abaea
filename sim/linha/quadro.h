// Link frames seen from the device: request frames come in, data frames and
// control frames go out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace satsim {

// Control code of a data frame (SOH).
inline constexpr uint8_t kControleDados = 1;
// A request frame: control, sequence, two header bytes, 4-byte length, the
// payload, one checksum byte.
inline constexpr size_t kCabecalhoRequisicao = 8;
// A data frame: control, sequence, three header bytes, 4-byte header value,
// 4-byte length, the payload, one checksum byte.
inline constexpr size_t kCabecalhoResposta = 13;
// Largest request payload taken as a frame; a header declaring more is noise.
inline constexpr uint32_t kMaiorCargaRequisicao = 4u << 20;

// Low 8 bits of the sum of the bytes.
uint8_t SomaVerificacao(std::span<const uint8_t> bytes);

// Reads and writes 32-bit little-endian numbers.
uint32_t LeLittleEndian32(const uint8_t* p);
void EscreveLittleEndian32(uint32_t valor, uint8_t* p);

struct QuadroRequisicao {
  uint8_t sequencia = 0;
  uint8_t cabecalho[2] = {0, 0};
  std::vector<uint8_t> carga;
  uint8_t verificacao = 0;
  bool verificacaoConfere = false;
  std::vector<uint8_t> bruto;  // the whole frame, as it came on the line
};

// Cuts request frames out of a byte stream that arrives in pieces of any
// size. A byte that cannot start a frame (a control code other than 1, or a
// header declaring more than the largest payload) is skipped, so the reader
// finds the next frame after noise.
class LeitorQuadros {
 public:
  explicit LeitorQuadros(uint32_t maiorCarga = kMaiorCargaRequisicao);

  void Acrescenta(std::span<const uint8_t> bytes);
  // The next complete frame, checksum good or bad; none while incomplete.
  std::optional<QuadroRequisicao> Proximo();

  size_t BytesDescartados() const { return descartados_; }
  size_t BytesPendentes() const { return pendentes_.size() - inicio_; }

 private:
  void Compacta();

  std::vector<uint8_t> pendentes_;
  size_t inicio_ = 0;
  size_t descartados_ = 0;
  uint32_t maiorCarga_;
};

// The response header's three bytes and 32-bit value; the library reads and
// ignores them.
struct CabecalhoResposta {
  uint8_t bytes[3] = {0, 0, 0};
  uint32_t valor = 0;
};

// A complete data frame carrying the payload.
std::vector<uint8_t> MontaQuadroResposta(uint8_t sequencia,
                                         std::span<const uint8_t> carga,
                                         const CabecalhoResposta& cabecalho);
std::vector<uint8_t> MontaQuadroResposta(uint8_t sequencia,
                                         std::span<const uint8_t> carga);

// The 13 header bytes of a data frame declaring `comprimento` payload bytes.
std::vector<uint8_t> MontaCabecalhoResposta(
    uint8_t sequencia, uint32_t comprimento,
    const CabecalhoResposta& cabecalho = {});

// Length of a control frame of the code without padding: 1 for 6 and for
// unknown codes, 6 for 17 and 21 (byte 1 and a 32-bit value at 2 to 5), 2 for
// 22 (byte 1).
size_t TamanhoNaturalControle(uint8_t codigo);

// A control frame: the code, then byte 1 and the little-endian value at
// offsets 2 to 5 for 17 and 21, byte 1 for 22. A `tamanho` of 0 gives the
// natural length; a shorter one cuts the frame, a longer one pads it with
// zeros, and from 14 bytes on offsets 9 to 12 declare `tamanho` - 14, so the
// frame reads as complete under the data-frame layout.
std::vector<uint8_t> MontaQuadroControle(uint8_t codigo, uint8_t byte1,
                                         uint32_t valor, size_t tamanho);

}  // namespace satsim
