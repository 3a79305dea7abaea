// zlib streams (RFC 1950) of the sale and of the authorised CF-e.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace satsim {

enum class ResultadoInflacao { ok, corrompido, grandeDemais };

// Inflates one complete zlib stream held in `fluxo` into `saida`; a stream
// that would inflate to more than `limite` bytes is refused. Bytes after the
// stream's end are ignored.
ResultadoInflacao InflaZlib(std::span<const uint8_t> fluxo, size_t limite,
                            std::string* saida);

// The text as one zlib stream.
std::vector<uint8_t> ComprimeZlib(std::string_view texto);

}  // namespace satsim
