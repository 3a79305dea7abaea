// Session numbers: the per-thread pseudo-random generator and the history of
// the last 100 numbers handed out.
#pragma once

#include <cstdint>

inline constexpr int kTamanhoHistoricoSessoes = 100;

struct RegistroHistoricoSessoes {
  std::int32_t numeros[kTamanhoHistoricoSessoes];  // written in ring order
  std::int32_t proximo;  // slot that the next number goes into, 0 to 99
};

// Process-wide, all zero at load; the zeros count as numbers handed out.
extern RegistroHistoricoSessoes HistoricoSessoes;

// One draw of the calling thread's generator, 0 to 32767. Each thread starts
// at state 1 and draws the same sequence; nothing seeds it.
std::int32_t SorteiaValor();

// A fresh session number, 0 to 33767, different from every number in the
// history; it is stored in the next slot. Takes no lock.
std::int32_t NovoNumeroSessao();

// For tests only: puts the history back to its load state.
void ReiniciaHistoricoSessoes();

// For tests only: sets the calling thread's generator state.
void DefineEstadoSorteio(std::uint32_t estado);
