// A client's HTTP connection, over a plain socket (servidor.cpp) or a TLS
// stream (plataforma/<platform>/tls.cpp, where the build has HTTPS): each
// request read within its time limits, routed, checked against the
// credentials, queued for its device, and answered in JSON.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "acesso_saude.h"
#include "credenciais.h"
#include "dispositivos.h"
#include "enquadramento.h"
#include "formulario.h"
#include "pagina/acesso_pagina.h"
#include "pagina/pagina.h"
#include "plataforma/plataforma.h"
#include "servidor.h"
#include "verificador_senhas.h"
#include "vigia.h"

namespace satrede::web {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using nlohmann::ordered_json;
using Requisicao = http::request<http::string_body>;
using Resposta = http::response<http::string_body>;

// What a stream needs before its first request: nothing for a plain socket;
// the TLS file specialises it for its stream (Faz does the handshake).
template <class Fluxo>
struct Aperto {
  // Comeca tests this at compile time and goes straight to reading when it is true. A
  // specialisation with a handshake must set it to false, and its Faz must call Feito, or the
  // first request is never read.
  static constexpr bool kNenhum = true;
  template <class Feito>
  static void Faz(Fluxo&, Feito&&) {}
};

inline constexpr size_t kLimiteCabecalho = 16 * 1024;

// The body has to be in place before prepare_payload, which derives Content-Length from it. The 11
// (HTTP/1.1) is provisional: Envia puts the client's version in its place.
inline Resposta Texto(http::status estado, std::string tipo,
                      std::string corpo) {
  Resposta r{estado, 11};
  r.set(http::field::server, "satrede");
  r.set(http::field::content_type, tipo);
  r.body() = std::move(corpo);
  r.prepare_payload();
  return r;
}

// dump() throws on a string that is not valid UTF-8, so text of uncertain encoding has to pass
// through ParaUtf8 first, as Trata does with the path it quotes.
inline Resposta Json(http::status estado, const ordered_json& j) {
  return Texto(estado, "application/json; charset=utf-8", j.dump());
}

inline Resposta Erro(http::status estado, const std::string& texto) {
  return Json(estado, ordered_json{{"erro", texto}});
}

inline Resposta PedeCredencial(const std::string& texto) {
  Resposta r = Erro(http::status::unauthorized, texto);
  r.set(http::field::www_authenticate, "Basic realm=\"satrede\", Bearer");
  return r;
}

// Empty when the request may go on; otherwise the refusal.
inline std::optional<Resposta> Autoriza(const Servico& s, const Dispositivo& d,
                                        const Funcao& f, int caixa,
                                        const Credencial& c, bool* restrito) {
  // A 401 has to carry the WWW-Authenticate challenge, so it takes the PedeCredencial path; a 403
  // is a plain error.
  auto nega = [](http::status e, const std::string& texto) {
    return std::optional<Resposta>(e == http::status::unauthorized
                                       ? PedeCredencial(texto)
                                       : Erro(e, texto));
  };
  *restrito = false;
  // Administrative functions fail closed: with no administrator configured they are refused to
  // everyone unless adminAberto is set. Otherwise a valid checkout token gets 403, since the
  // client is known but lacks the right, and anything else gets 401.
  if (f.administrativa) {
    if (!s.cfg.AdminConfigurado()) {
      if (s.cfg.adminAberto) return std::nullopt;
      return nega(http::status::forbidden,
                  "fun\xc3\xa7\xc3\xa3o administrativa fechada: nenhuma "
                  "credencial de administrador configurada");
    }
    if (c.admin) return std::nullopt;
    if (c.caixa >= 0)
      return nega(http::status::forbidden,
                  "fun\xc3\xa7\xc3\xa3o administrativa: o token de caixa "
                  "n\xc3\xa3o basta");
    return nega(http::status::unauthorized,
                c.dada ? "credencial inv\xc3\xa1lida"
                       : "falta a credencial de administrador");
  }
  // A device without tokens is open to every checkout, and the administrator passes everywhere;
  // both leave restrito false. Past this point only a checkout token can pass.
  if (d.cfg.tokens.empty() || c.admin) return std::nullopt;
  *restrito = true;
  // The token of checkout 2 passes for caixa 2 and gets 403 for caixa 3. A negative c.caixa means
  // no token and cannot match, because Trata only lets 0 to 999 through.
  if (c.caixa == caixa) return std::nullopt;
  if (c.caixa >= 0)
    return nega(http::status::forbidden, "token de outro caixa");
  return nega(http::status::unauthorized,
              c.dada ? "token inv\xc3\xa1lido" : "falta o token do caixa");
}

// One client's connection, run as a chain of asynchronous steps: Le reads a request, Lido sorts
// out read errors, Trata routes it, the credential helpers admit it, and Envia answers and returns
// to Le or ends in Fecha. Requests are handled one at a time, since the next read starts only
// after the reply is written. The handlers hold the object through shared_from_this, so it must be
// owned by a shared_ptr before Comeca, and it dies when the last handler lets go.
template <class Fluxo>
class Conexao : public std::enable_shared_from_this<Conexao<Fluxo>> {
 public:
  Conexao(Servico* s, Fluxo fluxo)
      : s_(s), fluxo_(std::move(fluxo)), relogio_(s->io) {
    ++s_->conexoes;
  }
  ~Conexao() {
    // The count drops before vagaLiberada is called, so the callback already sees the free place.
    // This happens when the last handler releases the object, which may be later than Fecha.
    --s_->conexoes;
    if (s_->vagaLiberada) s_->vagaLiberada();
  }

  void Comeca() {
    if constexpr (Aperto<Fluxo>::kNenhum) {
      Le();
    } else {
      auto eu = this->shared_from_this();
      // The handshake gets the same time limit as a request. When it expires, the cancelled
      // handshake returns an error and the connection closes without an HTTP answer, as there is
      // no stream yet to carry one.
      ArmaRelogio();
      Aperto<Fluxo>::Faz(fluxo_, [eu](const boost::system::error_code& ec) {
        eu->relogio_.cancel();
        if (ec) return eu->Fecha();
        eu->Le();
      });
    }
  }

 private:
  void ArmaRelogio() {
    expirou_ = false;
    // Setting a new expiry cancels a wait still pending, whose handler then returns on its error
    // code.
    relogio_.expires_after(std::chrono::milliseconds(s_->cfg.tempoLeituraMs));
    // The timer holds only a weak reference, so a pending wait does not keep a finished connection
    // alive.
    std::weak_ptr<Conexao> fraco = this->shared_from_this();
    relogio_.async_wait([fraco](const boost::system::error_code& ec) {
      auto eu = fraco.lock();
      if (ec || !eu) return;
      // Set before the cancel, so that Lido can tell an expired limit from any other failed read.
      eu->expirou_ = true;
      boost::system::error_code e;
      beast::get_lowest_layer(eu->fluxo_).cancel(e);
    });
  }

  void Le() {
    // A parser serves a single message, so each request gets a new one. buffer_ is kept, because
    // it may already hold the first bytes of the next request.
    parser_.emplace();
    parser_->body_limit(s_->cfg.limiteCorpo);
    parser_->header_limit(kLimiteCabecalho);
    // Armed once for header, 100-continue and body together: a client that sends slowly does not
    // gain time with each part. On a kept-alive connection it also bounds the idle wait for the
    // next request.
    ArmaRelogio();
    auto eu = this->shared_from_this();
    http::async_read_header(
        fluxo_, buffer_, *parser_,
        [eu](const boost::system::error_code& ec, size_t) {
          // The framing is checked before is_done, so a bad one is refused even when the parser
          // sees no body. EnquadramentoCerto has already sent the refusal when it returns false.
          if (!ec && !eu->EnquadramentoCerto()) return;
          if (ec || eu->parser_->is_done()) return eu->Lido(ec);
          // A client that waits for leave to send its body (as .NET's and
          // curl's do for large bodies) gets it, once its header passed.
          if (beast::iequals(eu->parser_->get()[http::field::expect],
                             "100-continue")) {
            // Static because the asynchronous write refers to these bytes after this handler has
            // returned.
            static const std::string kContinue =
                "HTTP/1.1 100 Continue\r\n\r\n";
            return asio::async_write(
                eu->fluxo_, asio::buffer(kContinue),
                [eu](const boost::system::error_code& e, size_t) {
                  if (e) return eu->Lido(e);
                  eu->LeCorpo();
                });
          }
          eu->LeCorpo();
        });
  }

  // Refuses (and closes after) a request whose body's end cannot be
  // trusted; true when its framing is sound.
  bool EnquadramentoCerto() {
    const auto& h = parser_->get();
    // Repeated Transfer-Encoding fields are gathered one by one, so the check sees them all. The
    // views point into the parser's header and serve only this call.
    std::vector<std::string_view> codificacoes;
    for (auto [it, fim] = h.equal_range(http::field::transfer_encoding);
         it != fim; ++it)
      codificacoes.emplace_back(it->value().data(), it->value().size());
    const auto e = ConfereEnquadramento(
        h.version(), codificacoes, h.count(http::field::content_length) > 0);
    if (e == Enquadramento::certo) return true;
    // This path skips Lido and Trata, which otherwise stop the timer and note the version, so both
    // are done here before answering.
    relogio_.cancel();
    versao_ = h.version();
    Envia(e == Enquadramento::naoImplementado
              ? Erro(http::status::not_implemented,
                     "Transfer-Encoding n\xc3\xa3o suportado: s\xc3\xb3 "
                     "chunked")
              : Erro(http::status::bad_request, "Transfer-Encoding malformado"),
          true);
    return false;
  }

  void LeCorpo() {
    auto eu = this->shared_from_this();
    http::async_read(
        fluxo_, buffer_, *parser_,
        [eu](const boost::system::error_code& ec, size_t) { eu->Lido(ec); });
  }

  void Lido(const boost::system::error_code& ec) {
    relogio_.cancel();
    // Tells a client cut off in mid-request, who gets an answer, from one that was merely idle or
    // left between requests, whose connection is closed in silence.
    const bool comecou = parser_->got_some() || buffer_.size() > 0;
    // Tested before ec, because after an expiry ec is usually just the abort caused by the timer's
    // cancel.
    if (expirou_) {
      if (comecou)
        Envia(Erro(http::status::request_timeout,
                   "o cliente demorou demais para enviar o pedido"),
              true);
      else
        Fecha();
      return;
    }
    // The rest of the body is still unread, so the connection must close after the answer: on a
    // kept one, those bytes would be parsed as the next request.
    if (ec == http::error::body_limit) {
      Envia(Erro(http::status::payload_too_large,
                 "corpo maior que o limite de " +
                     std::to_string(s_->cfg.limiteCorpo) + " bytes"),
            true);
      return;
    }
    if (ec == http::error::header_limit) {
      // The literal is split because a hex escape takes every hex digit that follows it: the "a"
      // of "alho" would become part of \xa7.
      Envia(Erro(http::status::request_header_fields_too_large,
                 "cabe\xc3\xa7"
                 "alho grande demais"),
            true);
      return;
    }
    if (ec) {
      if (comecou && ec != http::error::end_of_stream &&
          ec != asio::error::eof && ec != asio::error::connection_reset)
        Envia(Erro(http::status::bad_request, "pedido HTTP malformado"), true);
      else
        Fecha();
      return;
    }
    Trata(parser_->release());
  }

  void Trata(Requisicao req) {
    // req dies when Trata returns, while the reply may come much later, so what Envia needs from
    // it is stored now. Later handlers have to copy whatever else they use.
    versao_ = req.version();
    fecha_ = !req.keep_alive();
    std::string alvo(req.target());
    // Drops the query: "/metrics?x=1" routes as "/metrics". Without a '?', find gives npos and
    // substr keeps the whole path.
    alvo = alvo.substr(0, alvo.find('?'));
    const bool get = req.method() == http::verb::get;
    std::string tipo;
    if (const ArquivoPagina* a = ArquivoDaPagina(alvo, &tipo)) {
      if (!get) return Recusa405("GET");
      return ComPagina(req, true, [a, tipo](Conexao* eu) {
        eu->Envia(
            DaPagina(Texto(http::status::ok, tipo, std::string(a->conteudo))));
      });
    }
    if (alvo == "/painel.json") {
      if (!get) return Recusa405("GET");
      return ComPagina(req, false, [](Conexao* eu) {
        eu->Envia(
            DaPagina(Texto(http::status::ok, "application/json; charset=utf-8",
                           TextoPainel(*eu->s_))));
      });
    }
    if (alvo == "/metrics") {
      if (!get) return Recusa405("GET");
      return ComSaude(req, nullptr, [](Conexao* eu) {
        eu->Envia(Texto(http::status::ok,
                        "text/plain; version=0.0.4; charset=utf-8",
                        TextoMetricas(*eu->s_)));
      });
    }
    // The longest matching base wins, whatever the order of the devices: with bases "/sat" and
    // "/sat/2", the path "/sat/2/saude" goes to the second with resto "saude". The '/' test keeps
    // "/sat" from taking "/sat2/saude", and the length test leaves resto non-empty, so "/sat/"
    // matches nothing.
    Dispositivo* d = nullptr;
    std::string resto;
    for (auto& candidato : s_->dispositivos) {
      const std::string& base = candidato->cfg.base;
      if ((d == nullptr || base.size() > d->cfg.base.size()) &&
          alvo.size() > base.size() + 1 &&
          alvo.compare(0, base.size(), base) == 0 && alvo[base.size()] == '/') {
        d = candidato.get();
        resto = alvo.substr(base.size() + 1);
      }
    }
    // ISO-8859-1 gives every byte a character, so whatever path the client sent can be quoted in
    // the JSON answer.
    if (d == nullptr)
      return Envia(
          Erro(http::status::not_found,
               "caminho desconhecido: " + ParaUtf8(alvo, "ISO-8859-1")));
    if (resto == "saude") {
      if (!get) return Recusa405("GET");
      return ComSaude(req, d, [d](Conexao* eu) {
        eu->Envia(Texto(http::status::ok, "application/json; charset=utf-8",
                        TextoSaude(*eu->s_, *d)));
      });
    }
    const Funcao* f = BuscaFuncao(resto);
    if (f == nullptr)
      return Envia(
          Erro(http::status::not_found, "fun\xc3\xa7\xc3\xa3o desconhecida: " +
                                            ParaUtf8(resto, "ISO-8859-1")));
    if (req.method() != http::verb::post) return Recusa405("POST");
    std::string erro;
    // Only erro is tested before campos is dereferenced, so DecodificaFormulario has to fill it
    // whenever it returns nothing.
    auto campos = DecodificaFormulario(req.body(), &erro);
    if (campos) erro = ConfereCampos(*f, *campos);
    if (!erro.empty())
      return Envia(Erro(http::status::bad_request, ParaUtf8(erro, "UTF-8")));
    // Relies on ConfereCampos having established that numero_caixa is present and between 0 and
    // 999; otherwise at() would throw or the empty optional be read. It is read here because
    // campos is moved from below.
    const int caixa =
        static_cast<int>(*LeInteiro(campos->at("numero_caixa"), 0, 999));
    auto p = std::make_shared<Pedido>();
    p->funcao = f;
    p->caixa = caixa;
    p->mensagem = std::move(*campos);
    // Written after the move, so the routed function and the parsed number replace any form fields
    // of the same names.
    p->mensagem["funcao"] = std::string(f->caminho);
    p->mensagem["caixa"] = std::to_string(caixa);
    // A password decides an administrative function, and any function of
    // a device whose checkouts have tokens (the administrator's credential
    // passes there); elsewhere a Basic header changes nothing.
    const bool senhaDecide = f->administrativa || !d->cfg.tokens.empty();
    auto eu = this->shared_from_this();
    ComCredencial(req, d, senhaDecide,
                  [eu, d, p](const Credencial& c) { eu->Autorizado(d, p, c); });
  }

  void Autorizado(Dispositivo* d, std::shared_ptr<Pedido> p,
                  const Credencial& c) {
    bool restrito = false;
    if (auto recusa = Autoriza(*s_, *d, *p->funcao, p->caixa, c, &restrito))
      return Envia(std::move(*recusa));
    if (restrito) p->mensagem["restrito"] = "1";
    auto eu = this->shared_from_this();
    const Funcao* f = p->funcao;
    // The callback owns the connection, which keeps it alive while the command waits, even if the
    // client's socket has already failed.
    p->conclui = [eu, f](const Conclusao& c) { eu->Conclui(*f, c); };
    // p is moved from here, so only the returned command may be used from now on.
    auto esperado = Enfileira(s_, d, std::move(p));
    // A command already concluded is not watched, as no later Conclui would come to clear
    // vigiando_.
    if (!esperado->concluido) {
      // Held weakly: the command's callback owns this connection, and a strong pointer back would
      // make a cycle that keeps both alive.
      pedido_ = esperado;
      vigiando_ = true;
      Vigia();
    }
  }

  // While its command waits, the client is watched: once it has gone, a
  // retry of the same command may join it.
  void Vigia() {
    auto eu = this->shared_from_this();
    // Waits for the socket to be readable without consuming anything.
    beast::get_lowest_layer(fluxo_).async_wait(
        tcp::socket::wait_read, [eu](const boost::system::error_code& ec) {
          // Tested before ec, because Conclui's cancel also ends in operation_aborted: with
          // vigiando_ already false the handler stops here instead of waiting again.
          if (!eu->vigiando_) return;
          // Cancelled while still watched: the read's time limit, expired
          // just as the request came in, and no word of the client.
          if (ec == asio::error::operation_aborted) return eu->Vigia();
          // The web:: is needed because inside the class plain Vigia names the method, not the
          // enum.
          const web::Vigia v =
              ec ? web::Vigia::foi
                 : OlhaCliente(beast::get_lowest_layer(eu->fluxo_), eu->buffer_,
                               kLimiteCabecalho + eu->s_->cfg.limiteCorpo,
                               Aperto<Fluxo>::kNenhum);
          if (v == web::Vigia::segue) return eu->Vigia();
          // Cleared before presentes is lowered, so this client is discounted at most once. A
          // result other than segue or foi ends the watch and leaves the client counted as
          // present.
          eu->vigiando_ = false;
          if (v == web::Vigia::foi)
            if (auto p = eu->pedido_.lock()) p->presentes--;
        });
  }

  // What the Authorization header proves, to `segue`: a token at once, a
  // Basic password (where it decides) once the pool has checked it.
  template <class Segue>
  void ComCredencial(const Requisicao& req, const Dispositivo* d,
                     bool senhaDecide, Segue segue) {
    const auto cabecalho = req[http::field::authorization];
    Apresentada a =
        LeAutorizacao(std::string_view(cabecalho.data(), cabecalho.size()));
    // Where a password decides nothing, a Basic header goes on to ConfereToken and costs no slow
    // hash. segue may run before this method returns or long after it, so it has to hold the
    // connection itself.
    if (a.tipo == Apresentada::Tipo::basic && senhaDecide)
      return VerificaSenha(std::move(a), std::move(segue));
    segue(ConfereToken(s_->cfg, d != nullptr ? &d->cfg : nullptr, a));
  }

  // The status page and its JSON under theirs (pagina/acesso_pagina.h):
  // `serve` once allowed.
  template <class Serve>
  void ComPagina(const Requisicao& req, bool html, Serve serve) {
    // Takes the connection as a parameter because it runs either at once, with this, or after the
    // credential check, from a handler that owns the object.
    auto decide = [html, serve](Conexao* eu, const Credencial& c) {
      boost::system::error_code ec;
      // The error-code form is used because the client may be gone by now; the address is then
      // passed on empty instead of an exception being thrown.
      const auto remoto =
          beast::get_lowest_layer(eu->fluxo_).remote_endpoint(ec);
      switch (DecideAcessoPagina(
          eu->s_->cfg, c, ec ? std::string() : remoto.address().to_string())) {
        case AcessoPagina::servida:
          return serve(eu);
        case AcessoPagina::pedeCredencial:
          return eu->Envia(FaltaCredencial(c));
        case AcessoPagina::soLocal:
          break;
      }
      eu->RecusaSoLocal(html);
    };
    // Even with no credential asked, decide still runs, with an empty Credencial, so that the
    // client's address can restrict the page. ComSaude has no such step and serves directly.
    if (!SaudePedeCredencial(s_->cfg)) return decide(this, Credencial{});
    auto eu = this->shared_from_this();
    ComCredencial(req, nullptr, true,
                  [eu, decide](const Credencial& c) { decide(eu.get(), c); });
  }

  void RecusaSoLocal(bool html) {
    if (!html) return Envia(Erro(http::status::forbidden, TextoSoLocal()));
    Envia(DaPagina(Texto(
        http::status::forbidden, "text/html; charset=utf-8",
        "<!DOCTYPE html><html lang=\"pt-BR\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width\">"
        "<title>satrede</title></head><body><h1>Status do SAT</h1><p>" +
            TextoSoLocal() + "</p></body></html>")));
  }

  // The page's answers: nothing from elsewhere, never framed, never kept.
  static Resposta DaPagina(Resposta r) {
    // Under default-src 'self' browsers refuse inline scripts and styles, so whatever the page
    // needs has to be served as a file from this same origin.
    r.set("Content-Security-Policy",
          "default-src 'self'; img-src 'self' data:; frame-ancestors 'none'; "
          "base-uri 'none'; form-action 'none'");
    r.set("X-Content-Type-Options", "nosniff");
    r.set("Referrer-Policy", "no-referrer");
    r.set(http::field::cache_control, "no-store");
    return r;
  }

  static Resposta FaltaCredencial(const Credencial& c) {
    // The literal is broken after \xba because the "de" of "saúde" would be read as further hex
    // digits.
    return PedeCredencial(c.dada ? "credencial inv\xc3\xa1lida"
                                 : "falta a credencial de sa\xc3\xba"
                                   "de ou de administrador");
  }

  // Health and metrics under their rule: `serve` once allowed.
  template <class Serve>
  void ComSaude(const Requisicao& req, const Dispositivo* d, Serve serve) {
    if (!SaudePedeCredencial(s_->cfg)) return serve(this);
    auto eu = this->shared_from_this();
    // A checkout token may be recognised here, but DecideAcessoSaude counts only the admin and
    // status flags, so it is answered with 401.
    ComCredencial(req, d, true, [eu, serve](const Credencial& c) {
      if (DecideAcessoSaude(eu->s_->cfg, c) != AcessoSaude::negado)
        return serve(eu.get());
      eu->Envia(FaltaCredencial(c));
    });
  }

  void Conclui(const Funcao& f, const Conclusao& c) {
    // The flag goes down before the cancel, so the aborted wait ends in Vigia and is not armed
    // again while the reply is written and the next request read.
    if (vigiando_) {
      vigiando_ = false;
      boost::system::error_code ec;
      beast::get_lowest_layer(fluxo_).cancel(ec);
    }
    pedido_.reset();
    if (c.resposta && c.resposta->count("retorno")) {
      return Envia(
          Json(http::status::ok,
               ordered_json{{"funcao", std::string(f.exportacao)},
                            {"retorno", ParaUtf8(Campo(*c.resposta, "retorno"),
                                                 s_->cfg.pagina)}}));
    }
    if (c.resposta && c.resposta->count("proibido"))
      return Envia(
          Erro(http::status::forbidden, Campo(*c.resposta, "proibido")));
    // A command refused untouched: the queue's bound passed, the worker
    // stopped under it, or its session could not be written down.
    const bool ocupado =
        c.expirou || (c.resposta && c.resposta->count("expirou"));
    // Three cases share this 503: the command expired, in the queue or at the worker; the worker
    // answered with a "falha" text; or no answer came at all. Each carries Retry-After, unlike the
    // 403 above.
    Resposta r = Erro(
        http::status::service_unavailable,
        ocupado      ? std::string("o SAT est\xc3\xa1 ocupado: tente de novo")
        : c.resposta ? Campo(*c.resposta, "falha")
                     : std::string("o processo do SAT parou: tente de novo"));
    r.set(http::field::retry_after, std::to_string(s_->cfg.retryAfterS));
    Envia(std::move(r));
  }

  void Recusa405(const char* permitido) {
    Resposta r = Erro(
        http::status::method_not_allowed,
        std::string("m\xc3\xa9todo n\xc3\xa3o permitido: use ") + permitido);
    // HTTP requires a 405 to name the permitted methods in Allow.
    r.set(http::field::allow, permitido);
    Envia(std::move(r));
  }

  void Envia(Resposta r, bool fecha = false) {
    // An earlier decision to close is kept: the parameter can add one but not undo the client's
    // own.
    fecha_ = fecha_ || fecha;
    // The version is set first because keep_alive writes the Connection field according to it:
    // HTTP/1.0 has to state that it stays open, HTTP/1.1 that it closes.
    r.version(versao_);
    r.keep_alive(!fecha_);
    // async_write keeps only a reference to the message, so the member holds it until the write
    // has finished.
    resposta_ = std::make_shared<Resposta>(std::move(r));
    auto eu = this->shared_from_this();
    http::async_write(fluxo_, *resposta_,
                      [eu](const boost::system::error_code& ec, size_t) {
                        if (ec || eu->fecha_) return eu->Fecha();
                        eu->Le();
                      });
  }

  // Errors are ignored, as the client may already have gone. No new operation is started here, so
  // the object is released once the handlers still pending have run.
  void Fecha() {
    boost::system::error_code ec;
    auto& camada = beast::get_lowest_layer(fluxo_);
    camada.shutdown(tcp::socket::shutdown_send, ec);
    camada.close(ec);
  }

  Servico* s_;
  Fluxo fluxo_;
  // Outlives each request: what was read past the end of one belongs to the next, and Vigia hands
  // it to OlhaCliente while a command waits.
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  asio::steady_timer relogio_;
  bool expirou_ = false;
  bool fecha_ = false;
  unsigned versao_ = 11;
  std::shared_ptr<Resposta> resposta_;
  std::weak_ptr<Pedido> pedido_;  // the command it waits for
  // True from Autorizado until Conclui runs or Vigia stops watching; a wait that ends while it is
  // false does nothing.
  bool vigiando_ = false;
};

}  // namespace satrede::web
