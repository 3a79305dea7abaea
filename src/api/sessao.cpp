/*
 * Draws session numbers from a per-thread generator and rejects those still in the process-wide
 * history. The history is shared between threads, so callers of NovoNumeroSessao must hold the
 * command lock, as GeraNumeroSessao does.
 */
#include "api/sessao.h"

#include "satqelmo.h"
#include "state/trava_comandos.h"

RegistroHistoricoSessoes HistoricoSessoes;

namespace {

thread_local std::uint32_t EstadoSorteio = 1;

bool ConstaNoHistorico(std::int32_t numero) {
  for (std::int32_t anterior : HistoricoSessoes.numeros) {
    if (anterior == numero) return true;
  }
  return false;
}

}  // namespace

std::int32_t SorteiaValor() {
  // Unsigned arithmetic wraps modulo 2^32.
  EstadoSorteio = EstadoSorteio * 214013u + 2531011u;
  // Keeps bits 16 to 30 of the state: from state 1 the next state is 2745024, which gives 41.
  return static_cast<std::int32_t>((EstadoSorteio >> 16) & 0x7fff);
}

std::int32_t NovoNumeroSessao() {
  std::int32_t limite = SorteiaValor();
  while (limite > 1000) limite = SorteiaValor();
  // At least 999000, above the largest draw, so the remainder below leaves the draw unchanged and
  // the sum stays within 1000 + 32767.
  const std::int32_t faixa = 1000000 - limite;
  std::int32_t candidato = limite + SorteiaValor() % faixa;
  // The history excludes at most 100 of the 32768 candidates, so a free number exists for every
  // `limite`.
  while (ConstaNoHistorico(candidato)) {
    candidato = limite + SorteiaValor() % faixa;
  }
  HistoricoSessoes.numeros[HistoricoSessoes.proximo] = candidato;
  // After slot 99 comes slot 0, so the oldest number is overwritten and may be handed out again.
  HistoricoSessoes.proximo =
      (HistoricoSessoes.proximo + 1) % kTamanhoHistoricoSessoes;
  return candidato;
}

void ReiniciaHistoricoSessoes() { HistoricoSessoes = {}; }

void DefineEstadoSorteio(std::uint32_t estado) { EstadoSorteio = estado; }

extern "C" SATQELMO_EXPORT std::int32_t SATQELMO_API GeraNumeroSessao(void) {
  GuardaTravaComandos trava;
  return NovoNumeroSessao();
}

// Each command keeps its own fixed time limit; the value changes nothing.
extern "C" SATQELMO_EXPORT void SATQELMO_API
ConfiguraTimeout(std::int32_t valor) {
  static_cast<void>(valor);
}
