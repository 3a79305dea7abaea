// satsim's command line.
#pragma once

#include <string>
#include <vector>

#include "sim/simulador.h"

namespace satsim {

struct OpcoesSatsim {
  ConfiguracaoSimulador configuracao;
  bool ajuda = false;
  bool verboso = false;
  bool ignoraEntrada = false;
  // When not empty, every request frame received is appended to this file,
  // raw, before it is answered.
  std::string arquivoQuadros;
};

// Reads the arguments after the program name. False with a message in *erro
// for an unknown option, a missing value or a value out of range.
bool LeOpcoes(const std::vector<std::string>& argumentos, OpcoesSatsim* opcoes,
              std::string* erro);

std::string TextoAjuda();

}  // namespace satsim
