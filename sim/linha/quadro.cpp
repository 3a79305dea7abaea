/*
 * Cuts request frames out of an incoming byte stream and builds the data and control frames that
 * go back. LeitorQuadros keeps unread bytes between calls: Acrescenta appends, and Proximo is
 * called until it returns nothing, since one append may complete several frames. The builders hold
 * no state and share the checksum and little-endian helpers with the reader.
 */
#include "sim/linha/quadro.h"

#include <algorithm>

namespace satsim {

uint8_t SomaVerificacao(std::span<const uint8_t> bytes) {
  uint32_t soma = 0;
  for (uint8_t b : bytes) soma += b;
  return static_cast<uint8_t>(soma & 0xFF);
}

uint32_t LeLittleEndian32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
         uint32_t{p[3]} << 24;
}

void EscreveLittleEndian32(uint32_t valor, uint8_t* p) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(valor >> (8 * i));
}

LeitorQuadros::LeitorQuadros(uint32_t maiorCarga) : maiorCarga_(maiorCarga) {}

void LeitorQuadros::Acrescenta(std::span<const uint8_t> bytes) {
  pendentes_.insert(pendentes_.end(), bytes.begin(), bytes.end());
}

// A bad checksum does not drop the frame; it is only flagged in verificacaoConfere, and the caller
// decides.
std::optional<QuadroRequisicao> LeitorQuadros::Proximo() {
  while (BytesPendentes() > 0) {
    const uint8_t* p = pendentes_.data() + inicio_;
    const size_t n = BytesPendentes();
    if (p[0] != kControleDados) {
      // Only one byte is skipped, as the next one may start a real frame.
      ++inicio_;
      ++descartados_;
      continue;
    }
    // The length field is not complete yet; the bytes stay pending for the next Acrescenta.
    if (n < kCabecalhoRequisicao) break;
    const uint32_t carga = LeLittleEndian32(p + 4);
    if (carga > maiorCarga_) {
      ++inicio_;
      ++descartados_;
      continue;
    }
    const size_t total = kCabecalhoRequisicao + carga + 1;
    if (n < total) break;

    QuadroRequisicao q;
    q.sequencia = p[1];
    q.cabecalho[0] = p[2];
    q.cabecalho[1] = p[3];
    q.carga.assign(p + kCabecalhoRequisicao, p + kCabecalhoRequisicao + carga);
    q.verificacao = p[total - 1];
    // The sum leaves out the control byte and the checksum itself: with 3 payload bytes total is
    // 12, and offsets 1 to 10 are summed.
    q.verificacaoConfere = SomaVerificacao({p + 1, total - 2}) == q.verificacao;
    q.bruto.assign(p, p + total);
    inicio_ += total;
    Compacta();
    return q;
  }
  Compacta();
  return std::nullopt;
}

// Moving the tail after each frame would be costly, so the consumed prefix is erased only when
// nothing follows it or it reaches 65536 bytes.
void LeitorQuadros::Compacta() {
  if (inicio_ == 0) return;
  if (inicio_ == pendentes_.size()) {
    pendentes_.clear();
    inicio_ = 0;
  } else if (inicio_ >= 65536) {
    pendentes_.erase(pendentes_.begin(),
                     pendentes_.begin() + static_cast<ptrdiff_t>(inicio_));
    inicio_ = 0;
  }
}

std::vector<uint8_t> MontaCabecalhoResposta(
    uint8_t sequencia, uint32_t comprimento,
    const CabecalhoResposta& cabecalho) {
  std::vector<uint8_t> q(kCabecalhoResposta);
  q[0] = kControleDados;
  q[1] = sequencia;
  std::copy(cabecalho.bytes, cabecalho.bytes + 3, q.begin() + 2);
  EscreveLittleEndian32(cabecalho.valor, q.data() + 5);
  EscreveLittleEndian32(comprimento, q.data() + 9);
  return q;
}

std::vector<uint8_t> MontaQuadroResposta(uint8_t sequencia,
                                         std::span<const uint8_t> carga,
                                         const CabecalhoResposta& cabecalho) {
  std::vector<uint8_t> q = MontaCabecalhoResposta(
      sequencia, static_cast<uint32_t>(carga.size()), cabecalho);
  q.insert(q.end(), carga.begin(), carga.end());
  q.push_back(SomaVerificacao({q.data() + 1, q.size() - 1}));
  return q;
}

std::vector<uint8_t> MontaQuadroResposta(uint8_t sequencia,
                                         std::span<const uint8_t> carga) {
  return MontaQuadroResposta(sequencia, carga, CabecalhoResposta{});
}

size_t TamanhoNaturalControle(uint8_t codigo) {
  switch (codigo) {
    case 17:
    case 21:
      return 6;
    case 22:
      return 2;
    default:
      return 1;
  }
}

std::vector<uint8_t> MontaQuadroControle(uint8_t codigo, uint8_t byte1,
                                         uint32_t valor, size_t tamanho) {
  // At least 14 zeroed bytes, so the fixed offsets can be written before the frame is cut to size.
  std::vector<uint8_t> q(std::max<size_t>(TamanhoNaturalControle(codigo), 14));
  q[0] = codigo;
  if (codigo == 17 || codigo == 21) {
    q[1] = byte1;
    EscreveLittleEndian32(valor, q.data() + 2);
  } else if (codigo == 22) {
    q[1] = byte1;
  }
  if (tamanho == 0) tamanho = TamanhoNaturalControle(codigo);
  q.resize(tamanho, 0);
  // A tamanho of 20 declares 6: 13 header bytes, 6 of payload and 1 checksum.
  if (tamanho >= 14)
    EscreveLittleEndian32(static_cast<uint32_t>(tamanho - 14), q.data() + 9);
  return q;
}

}  // namespace satsim
