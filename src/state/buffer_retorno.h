// The static reply buffer whose address every command export returns.
#pragma once

#include <cstddef>

inline constexpr std::size_t kTamanhoBufferRetorno = 2097152;

extern char BufferRetorno[kTamanhoBufferRetorno];

// Every writer of BufferRetorno reports the end of what it wrote (one past
// its last byte), so that the next clear covers it; a pointer outside the
// buffer is ignored.
void MarcaEscritaRetorno(const char* fim);

// Clears what has been written since the last clear, and the text that runs
// on from there (a host may have extended a reply in place): the buffer is
// then all zero, as a clear over its 2 MiB leaves it.
void LimpaBufferRetorno();
