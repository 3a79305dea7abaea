// The replies the device keeps for ConsultarNumeroSessao.
#pragma once

#include <string>
#include <string_view>

#include "sim/estado/memoria.h"

namespace satsim {

// A session number as the device reads it: digits only ("000005" and "5"
// are one session).
bool NumeroSessaoValido(std::string_view sessao);

// Keeps the reply as its host got it, in place of an older one of the same
// session number, within kSessoesGuardadas and kBytesSessoesGuardadas.
void GuardaSessao(MemoriaSat& m, const std::string& sessao,
                  const std::string& resposta);

// The newest reply kept for that session number; none when there is none.
const SessaoGuardada* AchaSessao(const MemoriaSat& m, std::string_view sessao);

}  // namespace satsim
