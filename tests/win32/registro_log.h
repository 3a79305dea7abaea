// The diagnostic log file taken apart into its entries.
#pragma once

#include <string>
#include <vector>

// The entries of a log file's bytes: each starts with a line break and a
// 24-character "DD/MM/YYYY HH:MM:SS:mmm " stamp, which is taken off; the text
// behind it runs to the next entry. False when the bytes do not begin with an
// entry or hold a line feed that text mode did not turn into "\r\n".
bool SeparaEntradas(const std::string& bytes, std::vector<std::string>& textos);

// True when `textos` holds `procurados` in this order, each an entry of its
// own, with any other entries between them.
bool ContemNaOrdem(const std::vector<std::string>& textos,
                   const std::vector<std::string>& procurados);
