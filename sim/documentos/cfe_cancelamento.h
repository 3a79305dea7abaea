// Turns the host's cancellation document into the CFeCanc the device
// authorises for the last sale: its own key in infCFe's Id, the sale's in
// chCanc, the emission fields, the sale's issuer, buyer and total, and a
// signature.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "sim/documentos/cfe_autorizado.h"
#include "sim/estado/memoria.h"

namespace satsim {

// What the device stamps on a cancellation: the same as on a sale, with the
// cancellation's own number.
using DadosCancelamento = DadosEmissao;

// None when the document holds no CFeCanc element with an infCFe inside, or
// its chCanc names another sale.
std::optional<CFeAutorizado> AutorizaCancelamento(
    std::string_view documento, const VendaAutorizada& venda,
    const DadosCancelamento& dados);

}  // namespace satsim
