// The HTTP front end: every client's connection, the routes, the
// credentials, the answers in JSON.
#pragma once

#include <string>

#include "dispositivos.h"

namespace satrede {

// Listens and serves until SIGINT or SIGTERM. False with the reason when
// it cannot listen. Prints "escutando em HOST:PORT" once listening.
bool Serve(Servico* s, std::string* erro);

// The texts of GET <base>/saude and GET /metrics.
std::string TextoSaude(const Servico& s, const Dispositivo& d);
std::string TextoMetricas(const Servico& s);
// The device's port as the health check names it.
std::string NomeDaPorta(const Dispositivo& d);

}  // namespace satrede
