// The client's Authorization header: read, then checked against the stored
// hashes. A Bearer token is checked at once (SHA-256); a Basic password
// costs its PBKDF2, which the caller may run elsewhere than the event loop.
#pragma once

#include <string>
#include <string_view>

#include "acesso_saude.h"
#include "configuracao.h"

namespace satrede {

// Who the header says the client is.
struct Credencial : CredencialSaude {
  int caixa = -1;  // a checkout's token
};

// What the header presented, its secret wiped when it goes.
struct Apresentada {
  enum class Tipo { nenhuma, basic, bearer, outra };
  Tipo tipo = Tipo::nenhuma;
  std::string usuario, segredo;  // Basic's user and password, Bearer's token

  Apresentada() = default;
  Apresentada(const Apresentada&) = delete;
  Apresentada& operator=(const Apresentada&) = delete;
  Apresentada(Apresentada&&) = default;
  Apresentada& operator=(Apresentada&&) = default;
  ~Apresentada();
};

Apresentada LeAutorizacao(std::string_view cabecalho);

// A Bearer token against the administrator's, the status credential's and
// the device's checkout tokens (`d` may be null: no checkout's counts).
Credencial ConfereToken(const Configuracao& c, const ConfiguracaoDispositivo* d,
                        const Apresentada& a);
// A Basic user and password: one PBKDF2, the one of the credential whose
// user it names (the administrator's when it names none).
Credencial ConfereSenha(const Configuracao& c, const Apresentada& a);

}  // namespace satrede
