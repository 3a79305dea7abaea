// HTTPS through OpenSSL's libssl: the configured certificate chain and key,
// TLS 1.2 and later, the handshake within the read time limit.
#include "plataforma/tls.h"

#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>

#include "conexao.h"

namespace satrede {

struct ContextoTls {
  boost::asio::ssl::context contexto{boost::asio::ssl::context::tls_server};
};

namespace web {

using FluxoTls = asio::ssl::stream<tcp::socket>;

template <>
struct Aperto<FluxoTls> {
  // This stream does need a handshake; feito goes to async_handshake and runs once that ends, with
  // its error code.
  static constexpr bool kNenhum = false;
  template <class Feito>
  static void Faz(FluxoTls& fluxo, Feito&& feito) {
    fluxo.async_handshake(asio::ssl::stream_base::server,
                          std::forward<Feito>(feito));
  }
};

}  // namespace web

bool HttpsDisponivel() { return true; }

bool PreparaTls(const Configuracao& cfg, std::shared_ptr<ContextoTls>* tls,
                std::string* erro) {
  namespace ssl = boost::asio::ssl;
  auto t = std::make_shared<ContextoTls>();
  // tls_server negotiates the version with the client, so the ones below 1.2 are taken out one by
  // one.
  t->contexto.set_options(ssl::context::default_workarounds |
                          ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                          ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
  boost::system::error_code ec;
  t->contexto.use_certificate_chain_file(cfg.certificado, ec);
  // The chain goes first, so OpenSSL can refuse a key that does not belong to the certificate.
  // Skipping the key after a failure keeps the first error in ec, and *tls is set only when both
  // load.
  if (!ec) t->contexto.use_private_key_file(cfg.chave, ssl::context::pem, ec);
  if (ec) {
    *erro = "HTTPS: " + ec.message();
    return false;
  }
  *tls = std::move(t);
  return true;
}

void AtendeTls(Servico* s, ContextoTls* tls, boost::asio::ip::tcp::socket so) {
  // The shared_ptr is a temporary, so the connection outlives this call only through references
  // taken inside Comeca.
  std::make_shared<web::Conexao<web::FluxoTls>>(
      s, web::FluxoTls(std::move(so), tls->contexto))
      ->Comeca();
}

}  // namespace satrede
