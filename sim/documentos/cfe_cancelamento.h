// Turns the host's cancellation document into the CFeCanc the device
// authorises for the last sale, after checking it: its own key in infCFe's
// Id, the sale's in chCanc, the emission fields, the sale's emitter (name and
// address included), buyer and total, and a signature.
#pragma once

#include <string_view>

#include "sim/documentos/cfe_autorizado.h"
#include "sim/estado/memoria.h"

namespace satsim {

// What the device stamps on a cancellation: the same as on a sale, with the
// cancellation's own number.
using DadosCancelamento = DadosEmissao;

// Refused when the document is not a CFeCanc with infCFe and ide, its chCanc
// is not the sale's key, or it names another software house or signAC.
Autorizacao AutorizaCancelamento(std::string_view documento,
                                 const VendaAutorizada& venda,
                                 const DadosCancelamento& dados,
                                 const Vinculo& vinculo);

}  // namespace satsim
