// Who may see the status page and its JSON: the health rule
// (acesso_saude.h), and, while it leaves them open only because nothing is
// configured, clients on this machine alone (a loopback peer); elsewhere
// they are refused with how to set a status credential. "saude_aberta"
// opens the page as it opens the rest of the health.
#pragma once

#include <string>

#include "acesso_saude.h"

namespace satrede {

enum class AcessoPagina {
  servida,
  pedeCredencial,  // 401 with HTTP Basic, so that a browser asks
  soLocal,         // 403: nothing configured and the client is not local
};

// `pontoRemoto`: the client's address as text ("127.0.0.1", "::1",
// "::ffff:127.0.0.1", "192.168.0.7").
AcessoPagina DecideAcessoPagina(const Configuracao& c,
                                const CredencialSaude& credencial,
                                const std::string& pontoRemoto);

bool EnderecoLocal(const std::string& endereco);

// The refusal's text, in Portuguese.
std::string TextoSoLocal();

}  // namespace satrede
