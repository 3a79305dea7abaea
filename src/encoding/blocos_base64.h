// Whole blocks of Base64 decoded the fastest way the processor allows; the
// build links the one file for its processor.
#pragma once

#include <cstddef>

// As DecodificaBlocosPortavel: up to `n` blocks of sixteen data characters
// into twelve bytes each, stopping in front of the first block that holds
// another character, nothing written past the decoded bytes; returns the
// count of blocks decoded.
std::size_t DecodificaBlocosBase64(const unsigned char* p, std::size_t n,
                                   unsigned char* saida);
