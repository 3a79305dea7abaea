// No HTTPS: Debian has no OpenSSL for MinGW. A configured certificate is
// refused when the configuration is read (HttpsDisponivel), so the two
// below are never reached.
#include "plataforma/tls.h"

namespace satrede {

struct ContextoTls {};

bool HttpsDisponivel() { return false; }

bool PreparaTls(const Configuracao&, std::shared_ptr<ContextoTls>*,
                std::string* erro) {
  *erro =
      "HTTPS s\xc3\xb3 na vers\xc3\xa3o de Linux: esta vers\xc3\xa3o para "
      "Windows n\xc3\xa3o tem OpenSSL";
  return false;
}

void AtendeTls(Servico*, ContextoTls*, boost::asio::ip::tcp::socket so) {
  boost::system::error_code ec;
  so.close(ec);
}

}  // namespace satrede
