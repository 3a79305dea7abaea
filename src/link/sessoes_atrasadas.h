// The sessions whose late answer may still come: requests that were written
// whole to the port and then timed out. A frame that carries one of them in
// its first field is that late answer, not the reply to the request of the
// moment. The list belongs to the port name it was made under.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "link/estado_porta.h"

// Enough for every time-out a host makes before it gives up on a device; the
// oldest is forgotten first.
inline constexpr std::size_t kCapacidadeSessoesAtrasadas = 64;

struct RegistroSessoesAtrasadas {
  std::array<std::int32_t, kCapacidadeSessoesAtrasadas> sessoes;
  std::size_t quantidade;
  // The name the port was last opened under: the requests listed went to
  // the port so opened.
  char porta[kTamanhoNomePorta];
};

extern RegistroSessoesAtrasadas SessoesAtrasadas;

// After a request of `sessao` was written whole and then timed out.
void AnotaSessaoAtrasada(std::int32_t sessao);
// When a request of `sessao` is written: from then on its answer is the
// answer of that request.
void RetiraSessaoAtrasada(std::int32_t sessao);
bool SessaoAtrasada(std::int32_t sessao);
// When a port is opened under the name `nomePorta`: under another name than
// the list's, the requests went to another device, and none of this one's
// frames can be their late answer.
void AbriuPortaComNome(const char* nomePorta);
