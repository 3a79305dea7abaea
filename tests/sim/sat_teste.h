// A device model under test, on a clock the test moves, spoken to in the
// host's terms.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "apoio.h"
#include "sim/dispositivo.h"
#include "sim/documentos/calendario.h"

namespace satsim_teste {

// 2024-05-06 12:53:20 UTC.
inline constexpr satsim::Instante kInstante = 1715000000;

// AAAAMMDDHHMMSS in local time, as the device writes its dates.
std::string Carimbo(satsim::Instante t);

class SatDeTeste {
 public:
  explicit SatDeTeste(satsim::ConfiguracaoDispositivo c = {});

  // The reply to a request payload as its host gets it.
  std::string Envia(const Bytes& pedido);
  std::string Envia(std::string_view pedido) {
    return Envia(ParaBytes(pedido));
  }
  std::vector<std::string> Campos(std::string_view pedido) {
    return satsim_teste::Campos(Envia(pedido));
  }
  // A sale of VendaExemplo with that session and code; its twelve (or six)
  // fields.
  std::vector<std::string> Vende(std::string_view sessao,
                                 std::string_view codigo = "12345678");

  // AssociarAssinatura with the development software house, the emitter
  // 08723218000186 and kAssinaturaTeste, which Vende names from then on;
  // the reply's result code.
  std::string Associa(std::string_view codigo);

  void Avanca(satsim::Instante segundos) { *agora_ += segundos; }
  satsim::Dispositivo& Dispositivo() { return *d_; }
  // A new device on the same configuration and clock (its state file read
  // again).
  void Reinicia();

 private:
  std::shared_ptr<satsim::Instante> agora_;
  satsim::ConfiguracaoDispositivo config_;
  std::unique_ptr<satsim::Dispositivo> d_;
  std::string assinatura_ = kAssinaturaDesenvolvimento;
};

}  // namespace satsim_teste
