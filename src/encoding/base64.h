// The lenient Base64 decoder and the process-wide buffer it decodes into.
#pragma once

#include <cstddef>
#include <string_view>

inline constexpr std::size_t kTamanhoBufferDecodificado = 2097152;

// The decoded-document buffer (2 MiB, zero at load) that Base64ToAscii hands
// to the host.
unsigned char* BufferDecodificado();

// Leaves all 2 MiB zero, clearing only what the decoder wrote since the last
// clear and the text that runs on from there (a host may have written into
// the buffer it was handed); the document-returning commands call it before
// decoding, so that the decoded bytes read as a zero-terminated text.
void LimpaBufferDecodificado();

// Decodes `texto` into BufferDecodificado from its first byte, in one pass.
// Every byte outside the Base64 alphabet ('=' included) is skipped and ends
// nothing; each group of k data characters writes k - 1 bytes, so a lone last
// character writes nothing. Writes no terminator and clears nothing. An empty
// or null text leaves the buffer untouched. Writing stops at the end of the
// buffer: whatever would decode past it is dropped. Returns the number of
// bytes written.
std::size_t DecodificaBase64(const char* texto);
// The same over the bytes of `texto`, which need no terminator.
std::size_t DecodificaBase64(std::string_view texto);

// LimpaBufferDecodificado, then DecodificaBase64 of the start of `area` up
// to its first '|' or zero byte (or the area's end), in one pass: the clear
// costs only what the decode does not overwrite. Returns the number of bytes
// decoded.
std::size_t SubstituiDecodificado(std::string_view area);

// Bytes laid right behind the buffer that the decoder never writes; tests
// check them to prove the bound holds.
inline constexpr std::size_t kTamanhoGuardaDecodificado = 16;
const unsigned char* GuardaBufferDecodificado();
