/*
 * Accepts connections, hands each to a plain or TLS handler, and stops the server in order. Serve
 * opens the socket and runs the io_context; Aceita keeps the accepting going by calling itself
 * from its own handler, unless the connection cap or a shortage of descriptors holds it back. The
 * Escuta shared by these callbacks is a local of Serve, so it lives only as long as that call. On
 * a stop request the queues are refused, and EsperaOcio ends the loop once the devices are idle.
 */
#include "servidor.h"

#include <cstdio>

#include "conexao.h"
#include "plataforma/plataforma.h"
#include "plataforma/tls.h"
#include "verificador_senhas.h"

namespace satrede {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// The listening socket and what holds its accepting back: the cap of open
// connections (resumed as one closes), a lack of descriptors (retried after
// a pause, since the waiting client keeps the socket readable and an
// immediate retry would spin).
struct Escuta {
  Servico* s;
  tcp::acceptor* a;
  ContextoTls* tls;
  asio::steady_timer pausa;
  // Set when Aceita returned at the cap with no accept pending; only vagaLiberada starts the chain
  // again.
  bool esperaVaga = false;
  // Limits the warning to one per shortage; the next accepted connection clears it.
  bool semDescritores = false;
};

constexpr auto kPausaSemDescritores = std::chrono::milliseconds(100);

bool FaltamDescritores(const boost::system::error_code& ec) {
  return ec == asio::error::no_descriptors ||
         ec == asio::error::no_buffer_space || ec == asio::error::no_memory ||
         ec == boost::system::errc::too_many_files_open_in_system;
}

void Aceita(Escuta* e) {
  if (e->s->conexoes >= e->s->cfg.conexoesMax) {
    e->esperaVaga = true;
    return;
  }
  e->a->async_accept([e](const boost::system::error_code& ec, tcp::socket so) {
    // Closing the acceptor aborts the pending accept, and the chain ends here.
    if (ec == asio::error::operation_aborted) return;
    if (FaltamDescritores(ec)) {
      if (!e->semDescritores)
        std::fprintf(stderr,
                     "satrede: faltam descritores para novas conex\xc3\xb5"
                     "es (%s): aceitando de novo quando houver\n",
                     ec.message().c_str());
      e->semDescritores = true;
      e->pausa.expires_after(kPausaSemDescritores);
      e->pausa.async_wait([e](const boost::system::error_code& ec) {
        if (!ec) Aceita(e);
      });
      return;
    }
    if (!ec) {
      e->semDescritores = false;
      boost::system::error_code ignorado;
      so.set_option(tcp::no_delay(true), ignorado);
      if (e->tls != nullptr)
        AtendeTls(e->s, e->tls, std::move(so));
      else
        std::make_shared<web::Conexao<tcp::socket>>(e->s, std::move(so))
            ->Comeca();
    }
    // Reached after a success and after other errors, such as a client that gave up early, so one
    // bad connection doesn't end the accepting.
    Aceita(e);
  });
}

// Looks again every 50 ms while a device has entries in emCurso or aResolver. The first busy one
// rearms the timer and returns, so a single wait is pending.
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
  // Done before the socket is opened, so a bad certificate fails without the port ever listening.
  if (!s->cfg.certificado.empty() && !PreparaTls(s->cfg, &tls, erro))
    return false;
  tcp::acceptor aceitador(s->io);
  const tcp::endpoint ponto(endereco,
                            static_cast<unsigned short>(s->cfg.portaEscuta));
  aceitador.open(ponto.protocol(), ec);
  // Options come between open and bind, since those that rule address sharing have to be set
  // before bind.
  if (!ec) OpcoesDeEscuta(&aceitador, &ec);
  if (!ec) aceitador.bind(ponto, ec);
  if (!ec) aceitador.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    *erro = "escuta em " + s->cfg.hostEscuta + ":" +
            std::to_string(s->cfg.portaEscuta) + ": " + ec.message();
    return false;
  }
  // Read back from the socket: with portaEscuta 0 the system picks the port, and this prints the
  // real one.
  const auto local = aceitador.local_endpoint();
  std::printf("escutando em %s:%u%s\n", local.address().to_string().c_str(),
              local.port(), tls ? " (HTTPS)" : "");
  std::fflush(stdout);
  Escuta escuta{s, &aceitador, tls.get(), asio::steady_timer(s->io)};
  // Runs the accept chain again only if it had stopped at the cap, so two chains never result.
  // Once parando is set it does nothing.
  s->vagaLiberada = [&escuta] {
    if (!escuta.esperaVaga || escuta.s->parando) return;
    escuta.esperaVaga = false;
    Aceita(&escuta);
  };
  IniciaVerificador(s->io, s->cfg);
  Aceita(&escuta);
  asio::steady_timer fim(s->io);
  AguardaParada(s->io, [s, &aceitador, &fim, &escuta] {
    // No new clients; the queued ones are refused untouched; the commands
    // under way end and answer before the server stops.
    boost::system::error_code ec;
    // Set before the queues are refused, so that a connection closing from here on doesn't resume
    // accepting.
    s->parando = true;
    aceitador.close(ec);
    escuta.pausa.cancel();
    for (auto& d : s->dispositivos) RecusaFila(d.get());
    EsperaOcio(s, &fim);
  });
  s->io.run();
  EncerraVerificador();
  // The callback refers to the local escuta, which is gone after the return.
  s->vagaLiberada = nullptr;
  ServidorParou();
  return true;
}

}  // namespace satrede
