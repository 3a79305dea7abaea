// EnviarDadosVenda as the device answers it.
//
// The parameters are the activation code, '|', a 4-byte little-endian length
// N and a zlib stream of N bytes holding the sale document. The success reply
// is six '|'-closed fields, a 4-byte little-endian length M and a zlib stream
// of M bytes holding the rest of the reply, "<Base64 of the authorised CF-e>|
// <timeStamp>|CFe<key>|<total>|<buyer CPF/CNPJ>|<QR-code signature>": a host
// that inflates it gets twelve fields. An error reply is six fields with five
// '|' and nothing after them.
#pragma once

#include <cstddef>

#include "sim/comandos/comando.h"

namespace satsim {

// Largest sale document the device takes, inflated (1500 KB).
inline constexpr size_t kMaiorVenda = 1500 * 1024;

Resposta EnviaDadosVenda(const Pedido& p, ContextoComando& c);

}  // namespace satsim
