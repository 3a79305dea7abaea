// zlib, linked in: the sale goes out compressed and its receipt comes back
// compressed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

inline constexpr std::size_t kTamanhoBufferCompressao = 2097152;

// Compresses the pieces, read as one text, at level 2 (zlib format) into
// `destino` (2 MiB): the same stream as compressing their concatenation, so
// a caller that cuts a piece out of a text need not copy the rest. Returns
// the compressed size, or -1 when it does not fit or zlib fails.
std::int32_t ComprimeDados(std::initializer_list<std::string_view> partes,
                           std::uint8_t* destino);

// Inflates the zlib stream at `origem` (at most `disponivel` bytes; the
// stream's own end stops it) into `destino` (2 MiB, zero-filled by the
// caller). Whatever came out before a failure stays; the last byte of
// `destino` is never written. Returns the count of bytes written, so that a
// caller that reuses `destino` without clearing it can terminate the text.
std::int32_t DescomprimeDados(const std::uint8_t* origem,
                              std::size_t disponivel, std::uint8_t* destino);
