/*
 * Keeps a single record of the last sale or cancellation, so a write on another port replaces the
 * earlier one.
 */
#include "link/escrita_fiscal.h"

#include <cstring>

RegistroEscritaFiscal EscritaFiscal;

void RegistraEscritaFiscal(const char* comando, std::int32_t sessao,
                           const char* porta) {
  if (std::strcmp(comando, "EnviarDadosVenda") != 0 &&
      std::strcmp(comando, "CancelarUltimaVenda") != 0)
    return;
  EscritaFiscal.escrita = true;
  std::memset(EscritaFiscal.porta, 0, sizeof EscritaFiscal.porta);
  // Copies at most nine characters; the zero fill above supplies the terminator that strncpy omits
  // for a longer name.
  std::strncpy(EscritaFiscal.porta, porta, sizeof EscritaFiscal.porta - 1);
  EscritaFiscal.sessao = sessao;
}

std::optional<std::int32_t> SessaoFiscalEscrita(const char* porta) {
  if (!EscritaFiscal.escrita ||
      std::strncmp(EscritaFiscal.porta, porta, sizeof EscritaFiscal.porta) != 0)
    return std::nullopt;
  return EscritaFiscal.sessao;
}
