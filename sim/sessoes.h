// The replies the device keeps for ConsultarNumeroSessao, and the last
// fiscal session.
#pragma once

#include <string>

#include "sim/memoria.h"

namespace satsim {

// Keeps the reply as its host got it, in place of an older one of the same
// session number, within kSessoesGuardadas and kBytesSessoesGuardadas.
void GuardaSessao(MemoriaSat& m, const std::string& sessao,
                  const std::string& resposta);

}  // namespace satsim
