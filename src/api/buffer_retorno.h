// The static reply buffer whose address every command export returns.
#pragma once

#include <cstddef>

inline constexpr std::size_t kTamanhoBufferRetorno = 2097152;

extern char BufferRetorno[kTamanhoBufferRetorno];
