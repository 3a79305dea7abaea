// Small helpers for the zero-terminated Latin-1 texts that hosts hand in.
#pragma once

#include <cstddef>
#include <cstring>

// A null text from the host is taken as an empty text.
inline const char* TextoOuVazio(const char* texto) {
  return texto != nullptr ? texto : "";
}

// Length of `texto`, looking at no more than `limite` bytes.
inline std::size_t ComprimentoLimitado(const char* texto, std::size_t limite) {
  const void* fim = std::memchr(texto, '\0', limite);
  return fim != nullptr ? static_cast<const char*>(fim) - texto : limite;
}
