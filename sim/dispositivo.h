// The device model: one request payload in, one reply payload out.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "sim/dispositivo_estado.h"
#include "sim/venda.h"

namespace satsim {

struct ConfiguracaoDispositivo {
  std::string numeroSerie = "900004019";
  std::string codigoAtivacao = "12345678";
  EstadoDispositivo estado = EstadoDispositivo::ativo;
  // Calendar clock for emission dates; empty means the system's.
  std::function<std::time_t()> relogio;
  // Seed of the key and signature numbers; 0 draws one.
  uint32_t semente = 0;
};

class Dispositivo {
 public:
  explicit Dispositivo(ConfiguracaoDispositivo configuracao);

  // The reply to a request frame's payload ("%06d|Command|params..."). Never
  // fails: a request it cannot serve gets an error reply.
  std::vector<uint8_t> Responde(std::span<const uint8_t> carga);

  const std::optional<VendaAutorizada>& UltimaVenda() const {
    return ultimaVenda_;
  }
  const ConfiguracaoDispositivo& Configuracao() const { return config_; }

 private:
  std::time_t Agora() const;
  std::string RespondeStatus(const std::string& sessao,
                             const std::string& codigo) const;
  std::vector<uint8_t> RespondeVenda(const std::string& sessao,
                                     std::span<const uint8_t> parametros);

  ConfiguracaoDispositivo config_;
  std::mt19937 aleatorio_;
  uint32_t proximoCFe_ = 1;
  std::optional<VendaAutorizada> ultimaVenda_;
  std::string primeiraChave_;  // the first CF-e of the transmission list
};

// The result-code family of a SAT command ("06" for EnviarDadosVenda); empty
// for a name that belongs to none.
std::string FamiliaComando(const std::string& comando);

}  // namespace satsim
