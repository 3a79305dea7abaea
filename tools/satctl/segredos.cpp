/*
 * Tries the sources for a secret in a fixed order and stops at the first that gives one; an empty
 * option counts, an empty variable does not.
 */
#include "segredos.h"

#include <cstdlib>

#include "plataforma/plataforma.h"

namespace satctl {

std::optional<std::string> LeSegredo(const std::optional<std::string>& opcao,
                                     const char* variavel,
                                     const char* pergunta) {
  if (opcao) return opcao;
  const char* ambiente = std::getenv(variavel);
  if (ambiente != nullptr && ambiente[0] != '\0') return std::string(ambiente);
  if (!EhTerminal(Fluxo::entrada)) return std::nullopt;
  return PerguntaSemEco(pergunta);
}

}  // namespace satctl
