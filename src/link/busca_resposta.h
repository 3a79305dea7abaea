// Finding a request's reply in what arrived after its write: behind the tail
// of an earlier frame, noise, or frames of other sessions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "link/pareamento.h"

// Incomplete frames that may still turn out to be the reply, followed at
// once; more are unlikely outside a device that floods frames of the
// request's own session, and are not followed.
inline constexpr std::size_t kMaximoCandidatos = 64;

struct BuscaResposta {
  RegraPareamento regra;
  // Bytes of BufferRecepcao taken in so far.
  std::size_t recebidos = 0;
  // The frame at the first byte is judged by the rules of the first byte
  // until it is whole or can never be.
  bool inicioAberto = true;
  // The next offset to look at for a frame start, and the end of the last
  // frame discarded (nothing inside it is looked at).
  std::size_t varrido = 1;
  std::size_t saltoAte = 0;
  std::array<std::size_t, kMaximoCandidatos> candidatos{};
  std::size_t quantidadeCandidatos = 0;
  // Frames discarded, and the bytes they held.
  std::size_t descartados = 0;
  std::size_t bytesDescartados = 0;
  // Where the accepted frame starts.
  std::optional<std::size_t> aceito;
};

// A search for the reply of a request under `regra`, over an empty
// BufferRecepcao.
BuscaResposta IniciaBusca(const RegraPareamento& regra);

// Takes in BufferRecepcao's bytes up to `recebidos` (never fewer than
// before); true once a frame is accepted. Frames of other sessions are
// logged and traced as they are discarded.
bool AvancaBusca(BuscaResposta& busca, std::size_t recebidos);

// True while a frame that the rules would accept may still complete in
// BufferRecepcao.
bool PodeAceitarAinda(const BuscaResposta& busca);

// How many bytes the next read should ask for: what the nearest frame that
// may be accepted still lacks (or its header, to judge it), so that the read
// returns as soon as it is whole; a whole read's worth when none is in view.
std::uint32_t BytesParaLer(const BuscaResposta& busca);
