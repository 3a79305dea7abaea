// HTTPS, one implementation per platform (plataforma/<platform>/tls.cpp):
// OpenSSL's libssl on Linux; none on Windows, whose MinGW builds have no
// OpenSSL.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <memory>
#include <string>

#include "configuracao.h"

namespace satrede {

struct Servico;
struct ContextoTls;

// Whether this build can serve HTTPS.
bool HttpsDisponivel();
// The TLS context of the configured certificate and key; false with the
// reason when they cannot be used.
bool PreparaTls(const Configuracao& cfg, std::shared_ptr<ContextoTls>* tls,
                std::string* erro);
// Serves one accepted client over TLS.
void AtendeTls(Servico* s, ContextoTls* tls, boost::asio::ip::tcp::socket so);

}  // namespace satrede
