#include "servidor.h"

#include <cstdio>

#include "conexao.h"
#include "plataforma/plataforma.h"
#include "plataforma/tls.h"

namespace satrede {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

void Aceita(Servico* s, tcp::acceptor* a, ContextoTls* tls) {
  a->async_accept([s, a, tls](const boost::system::error_code& ec,
                              tcp::socket so) {
    if (!ec) {
      so.set_option(tcp::no_delay(true));
      if (tls != nullptr)
        AtendeTls(s, tls, std::move(so));
      else
        std::make_shared<web::Conexao<tcp::socket>>(s, std::move(so))->Comeca();
    }
    if (ec != asio::error::operation_aborted) Aceita(s, a, tls);
  });
}

void EsperaOcio(Servico* s, asio::steady_timer* t) {
  for (auto& d : s->dispositivos)
    if (!d->emCurso.empty() || !d->aResolver.empty()) {
      t->expires_after(std::chrono::milliseconds(50));
      t->async_wait([s, t](const boost::system::error_code& ec) {
        if (!ec) EsperaOcio(s, t);
      });
      return;
    }
  s->io.stop();
}

}  // namespace

bool Serve(Servico* s, std::string* erro) {
  boost::system::error_code ec;
  const auto endereco = asio::ip::make_address(s->cfg.hostEscuta, ec);
  if (ec) {
    *erro = "endere\xc3\xa7o inv\xc3\xa1lido: " + s->cfg.hostEscuta;
    return false;
  }
  std::shared_ptr<ContextoTls> tls;
  if (!s->cfg.certificado.empty() && !PreparaTls(s->cfg, &tls, erro))
    return false;
  tcp::acceptor aceitador(s->io);
  const tcp::endpoint ponto(endereco,
                            static_cast<unsigned short>(s->cfg.portaEscuta));
  aceitador.open(ponto.protocol(), ec);
  if (!ec) OpcoesDeEscuta(&aceitador, &ec);
  if (!ec) aceitador.bind(ponto, ec);
  if (!ec) aceitador.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    *erro = "escuta em " + s->cfg.hostEscuta + ":" +
            std::to_string(s->cfg.portaEscuta) + ": " + ec.message();
    return false;
  }
  const auto local = aceitador.local_endpoint();
  std::printf("escutando em %s:%u%s\n", local.address().to_string().c_str(),
              local.port(), tls ? " (HTTPS)" : "");
  std::fflush(stdout);
  Aceita(s, &aceitador, tls.get());
  asio::steady_timer fim(s->io);
  AguardaParada(s->io, [s, &aceitador, &fim] {
    // No new clients; the queued ones are refused untouched; the commands
    // under way end and answer before the server stops.
    boost::system::error_code ec;
    s->parando = true;
    aceitador.close(ec);
    for (auto& d : s->dispositivos) RecusaFila(d.get());
    EsperaOcio(s, &fim);
  });
  s->io.run();
  ServidorParou();
  return true;
}

}  // namespace satrede
