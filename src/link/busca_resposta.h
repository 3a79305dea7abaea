// Finding a request's reply in what arrived after its write: behind the tail
// of an earlier frame, noise, cut frames, or frames of other sessions.
//
// The frame at the first byte is judged as the device's answer, once its
// claimed length has arrived: a control frame (ACK, DC1, NAK, SYN) and a
// data frame that is paired or cannot be paired are the reply, whatever
// their checksum. Anywhere else only a whole data frame whose checksum
// matches is a frame. A frame is skipped whole only when it is whole and its
// checksum matches; anything else (a cut frame, a failed checksum, a header
// claiming more than arrives, a frame that declares no payload) is skipped
// one byte at a time, so that a frame starting inside it is still found.
//
// Each offset is looked at once, and each header that may still become the
// reply is followed until it is whole or shows it never will be; its text
// is judged on a bounded prefix. The work is linear in what arrived (a heap
// of the followed headers adds a logarithm).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "link/pareamento.h"

// The discarded frames logged and traced one by one; the rest are counted
// in the line of skipped bytes, so that a hostile line cannot fill the disk.
inline constexpr std::size_t kDescartesListados = 8;

// Headers whose session prefix has not all arrived yet: they start in the
// last 25 bytes, behind the last whole header.
inline constexpr std::size_t kMaximoPrefixosPendentes = 16;

struct BuscaResposta {
  RegraPareamento regra;
  // Bytes of BufferRecepcao taken in so far.
  std::size_t recebidos = 0;
  // The frame at the first byte is judged by the rules of the first byte
  // until it is whole or can never be.
  bool inicioAberto = true;
  // The next offset to look at for a frame start.
  std::size_t varrido = 1;
  // Headers followed until they are whole (kept in a store allocated once,
  // large enough for every header that can still complete).
  std::size_t seguidos = 0;
  std::array<std::uint32_t, kMaximoPrefixosPendentes> prefixos{};
  std::size_t quantidadePrefixos = 0;
  // Frames discarded (or held), the bytes they held, and how many of them
  // were not logged one by one.
  std::size_t descartados = 0;
  std::size_t bytesDescartados = 0;
  std::size_t naoListados = 0;
  // The last sale or cancellation of another session that a recovery query
  // holds: its answer when nothing better comes within the limit.
  std::optional<std::size_t> retido;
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

// The wait is over: a held frame becomes the answer when none was accepted.
// True when a frame is accepted.
bool EncerraBusca(BuscaResposta& busca);

// True while a frame that the rules would accept may still complete in
// BufferRecepcao.
bool PodeAceitarAinda(const BuscaResposta& busca);

// How many bytes the next read should ask for: what the line already holds
// (`naFila`), or, when that is less, what the nearest frame that may be
// accepted still lacks (or its header, to judge it), so that the read
// returns as soon as it is whole; a header's worth when none is in view, so
// that a read never waits out the gap between bytes for bytes not coming.
std::uint32_t BytesParaLer(const BuscaResposta& busca, std::uint32_t naFila);
