#include "dispositivos.h"

#include <cstring>

#include "calendario.h"
#include "duvidas.h"
#include "plataforma/plataforma.h"

namespace satrede {
namespace {

namespace asio = boost::asio;

void LeCanal(Servico* s, Dispositivo* d);
void Despacha(Servico* s, Dispositivo* d);

// A worker is this very program, started afresh, so that it holds a clean
// library of its own; it is told its device, and answers when ready.
bool Inicia(Servico* s, Dispositivo* d, std::string* erro) {
  auto canal = std::make_unique<asio::generic::stream_protocol::socket>(s->io);
  ProcessoTrabalhador processo;
  if (!IniciaTrabalhador(s->io, canal.get(), &processo, erro)) return false;
  Mensagem inicio{
      {"codigo", d->cfg.codigo},
      {"diretorio_estado", s->cfg.estado},
      {"nome", d->cfg.nome},
      {"espera_trava_ms", std::to_string(s->cfg.esperaTravaMs)},
      {"ultimas_max_bytes", std::to_string(s->cfg.ultimasMaxBytes)},
      {"ultimas_max_caixas", std::to_string(s->cfg.ultimasMaxCaixas)}};
  if (!d->cfg.nomePorta.empty())
    inicio["nome_porta"] = d->cfg.nomePorta;
  else if (d->cfg.porta)
    inicio["porta"] = std::to_string(*d->cfg.porta);
  std::optional<Mensagem> pronto;
  boost::system::error_code ec;
  asio::write(*canal, asio::buffer(SerializaMensagem(inicio)), ec);
  unsigned char prefixo[4];
  if (!ec) asio::read(*canal, asio::buffer(prefixo, 4), ec);
  if (!ec && LeComprimento(prefixo) <= kMaiorMensagem) {
    std::string corpo(LeComprimento(prefixo), '\0');
    asio::read(*canal, asio::buffer(corpo), ec);
    if (!ec) pronto = LeCorpoMensagem(corpo);
  }
  if (!pronto || !pronto->count("pronto")) {
    *erro =
        d->cfg.base + ": " +
        (pronto ? Campo(*pronto, "erro") : std::string("o trabalhador parou"));
    canal->close(ec);
    EsperaTrabalhador(&processo);
    return false;
  }
  d->processo = processo;
  d->canal = std::move(canal);
  d->usados = 0;
  LeCanal(s, d);
  // Whatever the state or a stopped worker left in doubt is settled first.
  if (CampoInteiro(*pronto, "duvidas", 0) > 0 || !d->aResolver.empty())
    PedeResolucao(s, d, Relogio::duration::zero());
  return true;
}

void Reinicia(Servico* s, Dispositivo* d) {
  auto t = std::make_shared<asio::steady_timer>(s->io, std::chrono::seconds(1));
  t->async_wait([s, d, t](const boost::system::error_code&) {
    std::string erro;
    if (!Inicia(s, d, &erro)) {
      std::fprintf(stderr, "satrede: %s\n", erro.c_str());
      Reinicia(s, d);
      return;
    }
    Despacha(s, d);
  });
}

void ProgramaStatus(Servico* s, Dispositivo* d, Relogio::duration depois);

void ParteTrabalhador(Servico* s, Dispositivo* d) {
  std::fprintf(stderr, "satrede: o trabalhador de %s parou; reiniciando\n",
               d->cfg.base.c_str());
  d->canal.reset();
  EsperaTrabalhador(&d->processo);
  d->ativo = false;
  MarcaAtivo(&d->atividade, false, HoraIso());
  auto emCurso = std::move(d->emCurso);
  d->emCurso.clear();
  d->saida.clear();
  d->escrevendo = false;
  // One that had not started never reached the device; one that had is
  // the device's to tell, through the next worker.
  for (auto& p : emCurso)
    if (p->iniciado && p->funcao->fiscal)
      EsperaResolucao(s, d, p);
    else
      Conclui(p.get(), Conclusao{});
  Reinicia(s, d);
}

// What the health check shows from a successful status reply.
void GuardaStatus(Servico* s, Dispositivo* d, const std::string& r,
                  const std::string& hora) {
  auto st = LeStatus(r, s->cfg.pagina, AgoraDoSistema(), hora);
  if (!st) return;
  if (!st->campos["NSERIE"].empty()) d->serie = st->campos["NSERIE"];
  d->status = std::move(st);
}

// The command log: one line per command, without any of its fields (no
// secret, no consumer's data).
// Written out once the commands at hand are handled: under load one write
// carries many lines.
void Registra(Servico* s, const Pedido& p, const Mensagem& r,
              long long esperaUs, const std::string& hora) {
  std::fprintf(s->registro,
               "%s caixa=%d funcao=%.*s sessao=%s resultado=%s espera_ms=%.1f "
               "duracao_ms=%.1f\n",
               hora.c_str(), p.caixa,
               static_cast<int>(p.funcao->exportacao.size()),
               p.funcao->exportacao.data(), Campo(r, "sessao").c_str(),
               Campo(r, "resultado").c_str(), esperaUs / 1000.0,
               CampoInteiro(r, "duracao_us", 0) / 1000.0);
  if (s->descargaPendente) return;
  s->descargaPendente = true;
  asio::post(s->io, [s] {
    s->descargaPendente = false;
    std::fflush(s->registro);
  });
}

// A result code as a metric's label: digits and letters only.
std::string Rotulo(const std::string& codigo) {
  std::string r;
  for (char c : codigo)
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
        (c >= 'a' && c <= 'z'))
      r.push_back(c);
  return r.empty() || r.size() > 12 || r.size() != codigo.size() ? "outro" : r;
}

// The command's share of its checkout's counts, the hour's chart and the
// device's up-or-down time.
void RegistraAtividade(Servico* s, Dispositivo* d, const Pedido& p,
                       const Mensagem& r, const std::string& retorno,
                       long long esperaUs) {
  Resultado x;
  x.caixa = p.caixa;
  x.funcao = p.funcao->exportacao;
  x.transporte = Campo(r, "transporte") == "0";
  const std::string codigo = Campo(r, "resultado");
  // The library's own replies ("<session>|9999|<message>") carry their
  // message a field before the device's ("...|<code>|<message>").
  const std::string mensagem = ParaUtf8(
      CampoResposta(retorno, CampoResposta(retorno, 1) == "9999" ? 2 : 3),
      s->cfg.pagina);
  x.codigo = codigo;
  x.mensagem = mensagem;
  x.duracaoS = CampoInteiro(r, "duracao_us", 0) / 1e6;
  x.esperaS = esperaUs / 1e6;
  MarcaAtivo(&d->atividade, d->ativo, d->ultimaHora);
  RegistraResultado(&d->atividade, x, AgoraDoSistema(), d->ultimaHora);
}

void Recebeu(Servico* s, Dispositivo* d, Mensagem r) {
  if (d->emCurso.empty() ||
      Campo(r, "id") != Campo(d->emCurso.front()->mensagem, "id")) {
    ParteTrabalhador(s, d);  // out of step: never hand a reply to another
    return;
  }
  if (r.count("iniciado")) {  // it goes to the device now
    d->emCurso.front()->iniciado = true;
    d->emCurso.front()->sessao = Campo(r, "sessao");
    return;
  }
  auto p = std::move(d->emCurso.front());
  d->emCurso.pop_front();
  const long long espera =
      std::chrono::duration_cast<std::chrono::microseconds>(Relogio::now() -
                                                            p->chegada)
          .count() -
      CampoInteiro(r, "duracao_us", 0);
  if (r.count("retorno")) {
    const std::string& retorno = Campo(r, "retorno");
    r["resultado"] = Rotulo(CampoResposta(retorno, 1));
    d->ativo = Campo(r, "transporte") == "0";
    d->ultimaHora = HoraIso();
    d->ultimoCodigo = Campo(r, "resultado");
    if (p->funcao->caminho == "consultarstatusoperacional")
      GuardaStatus(s, d, retorno, d->ultimaHora);
    d->comandos[{std::string(p->funcao->exportacao), Campo(r, "resultado")}]++;
    d->duracao.Soma(CampoInteiro(r, "duracao_us", 0) / 1e6);
    d->espera.Soma(std::max(0LL, espera) / 1e6);
    RegistraAtividade(s, d, *p, r, retorno, std::max(0LL, espera));
    Registra(s, *p, r, std::max(0LL, espera), d->ultimaHora);
    if (r.count("duvida")) PedeResolucao(s, d, kIntervaloResolucao);
  }
  Despacha(s, d);  // the device's next command first, then this answer
  Conclusao c;
  c.resposta = &r;
  c.esperaUs = espera;
  Conclui(p.get(), c);
  ProgramaStatus(s, d, std::chrono::milliseconds(s->cfg.intervaloStatusMs));
}

// Hands on each whole message in `d->entrada`, in order; false when the
// worker was set apart meanwhile (out of step, or a malformed message).
bool Entrega(Servico* s, Dispositivo* d) {
  size_t pos = 0, inteira = 0;
  while (d->usados - pos >= 4) {
    const uint32_t n =
        LeComprimento(reinterpret_cast<const unsigned char*>(&d->entrada[pos]));
    if (n > kMaiorMensagem) {
      ParteTrabalhador(s, d);
      return false;
    }
    if (d->usados - pos - 4 < n) {
      inteira = 4 + size_t{n};
      break;
    }
    auto m = LeCorpoMensagem(std::string_view(d->entrada).substr(pos + 4, n));
    pos += 4 + size_t{n};
    if (!m) {
      ParteTrabalhador(s, d);
      return false;
    }
    Recebeu(s, d, std::move(*m));
    if (!d->canal) return false;
  }
  // Only what is left of the bytes read moves to the front.
  std::memmove(d->entrada.data(), d->entrada.data() + pos, d->usados - pos);
  d->usados -= pos;
  // A long message: room for all of it, so that it comes in few reads.
  if (d->entrada.size() < inteira) d->entrada.resize(inteira);
  return true;
}

// One read brings what the worker has written, often several messages.
void LeCanal(Servico* s, Dispositivo* d) {
  if (d->usados == 0 && d->entrada.size() > kLeituraCanal)
    std::string().swap(d->entrada);  // a long message's room given back
  if (d->entrada.size() < d->usados + kLeituraCanal)
    d->entrada.resize(d->usados + kLeituraCanal);
  d->canal->async_read_some(
      asio::buffer(&d->entrada[d->usados], d->entrada.size() - d->usados),
      [s, d](const boost::system::error_code& ec, size_t n) {
        if (ec) {
          if (ec != asio::error::operation_aborted) ParteTrabalhador(s, d);
          return;
        }
        d->usados += n;
        if (Entrega(s, d)) LeCanal(s, d);
      });
}

// Writes the worker's messages one after the other, in the order queued:
// two writes at once could mix their bytes. The one at the front is being
// written.
void EscreveFrente(Dispositivo* d) {
  d->escrevendo = true;
  asio::async_write(*d->canal, asio::buffer(d->saida.front()),
                    [d](const boost::system::error_code& ec, size_t) {
                      // An error is seen on reading, which sets the worker
                      // apart and empties the queue (maybe before this
                      // handler runs).
                      if (ec || d->saida.empty()) return;
                      d->escrevendo = false;
                      d->saida.pop_front();
                      if (!d->saida.empty() && d->canal) EscreveFrente(d);
                    });
}

void Escreve(Dispositivo* d, std::string texto) {
  d->saida.push_back(std::move(texto));
  if (!d->escrevendo && d->canal) EscreveFrente(d);
}

Relogio::time_point Prazo(const Servico& s, const Pedido& p) {
  return p.chegada +
         std::chrono::milliseconds(p.funcao->limiteMs + s.cfg.esperaExtraMs);
}

void Despacha(Servico* s, Dispositivo* d) {
  while (d->emCurso.size() < kJanela && !d->fila.Vazia() && d->canal) {
    auto p = d->fila.Frente();
    // A command goes to wait in the worker only when the one ahead of it
    // ends, for sure, before its bound: the bound stays the front end's.
    if (!d->emCurso.empty() &&
        Relogio::now() + PiorDuracao(*d->emCurso.back()->funcao) >
            Prazo(*s, *p))
      break;
    d->fila.TiraFrente();
    p->enviado = true;
    p->prazo->cancel();
    // And the worker refuses it untouched if it has not started by then.
    p->mensagem["prazo_us"] =
        std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(
                           Prazo(*s, *p).time_since_epoch())
                           .count());
    d->emCurso.push_back(p);
    Escreve(d, SerializaMensagem(p->mensagem));
  }
}

// While the device is idle, its status is asked every few minutes, queued
// like any command.
void ProgramaStatus(Servico* s, Dispositivo* d, Relogio::duration depois) {
  if (s->cfg.intervaloStatusMs <= 0 || s->parando) return;
  d->ocioso->expires_after(depois);
  d->ocioso->async_wait([s, d](const boost::system::error_code& ec) {
    if (ec) return;
    if (d->Ocupacao() > 0) {
      ProgramaStatus(s, d, std::chrono::milliseconds(s->cfg.intervaloStatusMs));
      return;
    }
    auto p = std::make_shared<Pedido>();
    p->funcao = &FuncaoStatus();
    p->mensagem = {{"funcao", std::string(p->funcao->caminho)},
                   {"caixa", "-1"}};
    p->conclui = [](const Conclusao&) {};
    Enfileira(s, d, p);
  });
}

}  // namespace

// The library drains for up to its limit before the write and waits up to
// twice it after; a sale adds the session query that follows a time-out;
// some commands make two.
std::chrono::milliseconds PiorDuracao(const Funcao& f) {
  const int consulta = 3 * 20000 + 1000;
  return std::chrono::milliseconds(2 * (3 * f.limiteMs + 1000) +
                                   (f.fiscal ? consulta : 0));
}

void Conclui(Pedido* p, const Conclusao& c) {
  if (p->concluido) return;
  p->concluido = true;
  p->conclui(c);
  for (auto& junto : p->juntos) junto(c);
}

void Histograma::Soma(double segundos) {
  for (size_t i = 0; i < std::size(kFaixas); ++i)
    if (segundos <= kFaixas[i]) contagens[i]++;
  total++;
  soma += segundos;
}

std::string HoraIso() {
  const std::int64_t ms = RelogioCalendarioMs();
  const auto agora =
      std::chrono::floor<Segundos>(std::chrono::milliseconds(ms));
  const std::int64_t desvio = DesvioLocalS(agora.count());
  const DataCivil d = DataDoInstante(agora + Segundos(desvio));
  const std::int64_t minutos = (desvio < 0 ? -desvio : desvio) / 60;
  char texto[64];
  std::snprintf(texto, sizeof texto,
                "%04lld-%02d-%02dT%02d:%02d:%02d.%03lld%c%02lld%02lld",
                static_cast<long long>(d.ano), d.mes, d.dia, d.hora, d.minuto,
                d.segundo, static_cast<long long>(ms - agora.count() * 1000),
                desvio < 0 ? '-' : '+', static_cast<long long>(minutos / 60),
                static_cast<long long>(minutos % 60));
  return texto;
}

bool IniciaTrabalhadores(Servico* s, std::string* erro) {
  for (auto& d : s->dispositivos) {
    d->ocioso = std::make_unique<asio::steady_timer>(s->io);
    d->resolucao = std::make_unique<asio::steady_timer>(s->io);
    d->serie = d->cfg.serie;
    if (!Inicia(s, d.get(), erro)) return false;
    ProgramaStatus(s, d.get(), Relogio::duration::zero());
  }
  return true;
}

std::shared_ptr<Pedido> Enfileira(Servico* s, Dispositivo* d,
                                  std::shared_ptr<Pedido> p) {
  if (s->parando) {
    Conclusao c;
    c.expirou = true;
    Conclui(p.get(), c);
    return p;
  }
  // A retry of a sale whose client has gone (its time-out passed, say) is
  // answered with that sale: the device sees it once.
  if (p->funcao->fiscal)
    if (auto antes = PedidoRepetido(*d, *p)) {
      std::fprintf(stderr,
                   "satrede: caixa %d: %.*s repetido junto ao pedido "
                   "anterior, cujo cliente saiu\n",
                   p->caixa, static_cast<int>(p->funcao->exportacao.size()),
                   p->funcao->exportacao.data());
      antes->juntos.push_back(std::move(p->conclui));
      antes->presentes++;
      return antes;
    }
  p->mensagem["id"] = std::to_string(d->proximoId++);
  p->chegada = Relogio::now();
  p->prazo = std::make_unique<asio::steady_timer>(
      s->io,
      std::chrono::milliseconds(p->funcao->limiteMs + s->cfg.esperaExtraMs));
  std::weak_ptr<Pedido> fraco = p;
  p->prazo->async_wait([d, fraco](const boost::system::error_code& ec) {
    auto p = fraco.lock();
    if (ec || !p || p->enviado) return;
    d->fila.Tira(p->caixa, p);
    Conclusao c;
    c.expirou = true;
    Conclui(p.get(), c);
  });
  d->fila.Poe(p->caixa, p);
  Despacha(s, d);
  return p;
}

void RecusaFila(Dispositivo* d) {
  auto fila = d->fila.Esvazia();
  if (d->ocioso) d->ocioso->cancel();
  for (auto& p : fila) {
    Conclusao c;
    c.expirou = true;
    Conclui(p.get(), c);
  }
}

void EncerraTrabalhadores(Servico* s) {
  for (auto& d : s->dispositivos) {
    if (d->canal) {
      boost::system::error_code ec;
      d->canal->close(ec);
    }
    EsperaTrabalhador(&d->processo);
  }
}

}  // namespace satrede
