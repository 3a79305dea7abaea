// The signatures a CF-e carries: random bytes where a real device puts RSA
// and SHA-256 results, in the XML-DSig shape.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <string_view>

namespace satsim {

// Base64 of `n` random bytes.
std::string BytesAleatoriosBase64(std::mt19937& aleatorio, size_t n);

// An enveloped Signature element whose Reference is "#<referencia>".
std::string AssinaturaXml(std::string_view referencia, std::mt19937& aleatorio);

}  // namespace satsim
