/*
 * Settles access in two steps: the configuration decides whether a credential is asked, and only
 * then do the client's proofs count.
 */
#include "acesso_saude.h"

namespace satrede {

bool SaudePedeCredencial(const Configuracao& c) {
  if (c.saudeAberta) return false;
  if (c.AdminConfigurado() || c.SaudeConfigurada()) return true;
  for (const auto& d : c.dispositivos)
    if (!d.tokens.empty()) return true;
  return false;
}

AcessoSaude DecideAcessoSaude(const Configuracao& c, const CredencialSaude& d) {
  if (!SaudePedeCredencial(c)) return AcessoSaude::aberto;
  return d.admin || d.saude ? AcessoSaude::permitido : AcessoSaude::negado;
}

}  // namespace satrede
