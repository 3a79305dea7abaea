// Who may read the server's health: GET <base>/saude, GET /metrics and the
// status page follow one rule, over the configuration and what the client
// proved to be.
//   - No credential of any kind configured (no administrator, no status
//     credential, no checkout token on any device): open.
//   - Otherwise: the read-only status credential or the administrator's.
//   - "saude_aberta": true leaves them open whatever is configured.
#pragma once

#include "configuracao.h"

namespace satrede {

// What the client's Authorization header proved, once checked against the
// stored hashes.
struct CredencialSaude {
  bool dada = false;   // a header came
  bool admin = false;  // the administrator's credential
  bool saude = false;  // the status credential
};

enum class AcessoSaude {
  aberto,     // no credential is asked
  permitido,  // asked, and the client gave one that counts
  negado,     // asked, and none came (or another): 401
};

// Whether a credential is asked at all: a caller may skip checking the
// client's header (a password's slow hash) when it is not.
bool SaudePedeCredencial(const Configuracao& c);

AcessoSaude DecideAcessoSaude(const Configuracao& c, const CredencialSaude& d);

}  // namespace satrede
