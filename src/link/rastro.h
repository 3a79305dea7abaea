// The trace of the exchanges: each line handed to the platform whole, in one
// call, so that lines of two threads or processes never mix on the channel.
#pragma once

#include <cstddef>
#include <string_view>

// The longest line handed over, its line end included.
inline constexpr std::size_t kMaximoLinhaRastro = 4096;
// What stands in a line for the part cut off its text.
inline constexpr char kMarcaCorte[] = "...[cortado]";

// Traces prefixo, texto and fim as one line. A line longer than
// kMaximoLinhaRastro keeps the start of `texto`, then kMarcaCorte, then `fim`.
void RastreiaLinha(std::string_view prefixo, std::string_view texto,
                   std::string_view fim = "\n");
