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

#include "sim/cfe_autorizado.h"
#include "sim/memoria.h"

namespace satsim {

struct DadosCancelamento {
  std::string numeroSerie;
  int codigoUf = 35;
  uint32_t numeroCFe = 0;       // the cancellation's own number
  uint32_t codigoNumerico = 0;  // cNF: six digits
  std::time_t instante = 0;
  std::mt19937* aleatorio = nullptr;
};

// None when the document holds no CFeCanc element with an infCFe inside, or
// its chCanc names another sale.
std::optional<CFeAutorizado> AutorizaCancelamento(
    std::string_view documento, const VendaAutorizada& venda,
    const DadosCancelamento& dados);

}  // namespace satsim
