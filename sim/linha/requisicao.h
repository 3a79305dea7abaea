// The request text a frame carries: "<session>|<command>|<parameters>".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace satsim {

struct RequisicaoSat {
  std::string sessao;          // the first field, as sent; the reply echoes it
  std::string comando;         // the second field
  bool temParametros = false;  // a '|' follows the command
  std::vector<uint8_t> parametros;  // everything after that '|', any bytes
};

RequisicaoSat LeRequisicao(std::span<const uint8_t> carga);

// The request with its secrets (the activation code; for
// TrocarCodigoDeAtivacaoSAT also the new code and its confirmation) turned
// into '*', byte for byte, for a trace.
std::vector<uint8_t> MascaraSegredos(std::span<const uint8_t> carga);

}  // namespace satsim
