// The sessions whose late answer may still come: requests that were written
// whole to the named port and then timed out. A frame that carries one of
// them in its first field is that late answer, not the reply to the request
// of the moment.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Enough for every time-out a host makes before it gives up on a device; the
// oldest is forgotten first.
inline constexpr std::size_t kCapacidadeSessoesAtrasadas = 64;

struct RegistroSessoesAtrasadas {
  std::array<std::int32_t, kCapacidadeSessoesAtrasadas> sessoes;
  std::size_t quantidade;
};

extern RegistroSessoesAtrasadas SessoesAtrasadas;

// After a request of `sessao` was written whole and then timed out.
void AnotaSessaoAtrasada(std::int32_t sessao);
// When a request of `sessao` is written: from then on its answer is the
// answer of that request.
void RetiraSessaoAtrasada(std::int32_t sessao);
bool SessaoAtrasada(std::int32_t sessao);
// When the port name changes: the requests went to another device.
void EsqueceSessoesAtrasadas();
