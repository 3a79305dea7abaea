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

// The fields, each closed by '|'.
std::string CamposFechados(std::initializer_list<std::string_view> campos);
// The fields separated by '|': no '|' after the last one.
std::string JuntaCampos(std::initializer_list<std::string_view> campos);

}  // namespace satsim
