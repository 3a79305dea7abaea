/*
 * Settles commands that started on the device and lost their worker before an answer came.
 * EsperaResolucao parks such a command in `aResolver` under a time limit and calls PedeResolucao,
 * which arms one timer per device and then queues a query naming the parked sessions. Its answer
 * comes back to Resolvidas, which ends the commands it settles and asks again while doubts remain.
 * PedidoRepetido and MesmosCampos find an abandoned command that a client's retry can join,
 * looking among the parked ones too.
 */
#include "duvidas.h"

#include <cstdio>

namespace satrede {
namespace {

namespace asio = boost::asio;

void Remove(std::deque<std::shared_ptr<Pedido>>* fila, const Pedido* p) {
  for (auto it = fila->begin(); it != fila->end(); ++it)
    if (it->get() == p) {
      fila->erase(it);
      return;
    }
}

// The worker's answer to "resolverduvidas": each waiting command the device
// did gets its reply, each it never did is refused as untouched (nothing of
// it was done); the rest wait, and are asked about again.
void Resolvidas(Servico* s, Dispositivo* d, const Conclusao& c) {
  // Cleared before anything else: PedeResolucao returns at once while it is set, so the repeat at
  // the end would never be armed.
  d->resolucaoPendente = false;
  const Mensagem* r = c.resposta;
  const bool respondeu = r != nullptr && r->count("pendentes");
  // No answer, or one without "pendentes", counts as doubts remaining, so a worker that stops
  // under the query leads to another one.
  bool falta = !respondeu || CampoInteiro(*r, "pendentes", 1) > 0;
  if (respondeu)
    for (const auto& [nome, valor] : *r) {
      const bool feita = nome.rfind("resolvida_", 0) == 0;
      if (feita || nome.rfind("naofeita_", 0) == 0)
        std::fprintf(stderr,
                     "satrede: sess\xc3\xa3o %s: resolvida pelo SAT (%s)\n",
                     nome.substr(nome.find('_') + 1).c_str(),
                     feita ? "feita" : "n\xc3\xa3o recebida");
    }
  // A copy, since Remove erases from `aResolver` during the loop; its shared pointers also keep
  // each command alive through Conclui once it has left the queue.
  auto esperando = d->aResolver;
  for (auto& p : esperando) {
    if (!respondeu) break;
    auto feita = r->find("resolvida_" + p->sessao);
    if (feita != r->end()) {
      Remove(&d->aResolver, p.get());
      // Conclusao only points at the message, and this one ends with the branch: a callback that
      // needs the text later has to copy it.
      const Mensagem m{{"retorno", feita->second},
                       {"sessao", p->sessao},
                       {"transporte", "0"}};
      Conclusao fim;
      fim.resposta = &m;
      Conclui(p.get(), fim);
    } else if (r->count("naofeita_" + p->sessao)) {
      Remove(&d->aResolver, p.get());
      // Neither a reply nor `expirou`: the form for a command that ended without an answer.
      Conclui(p.get(), Conclusao{});
    } else {
      falta = true;
    }
  }
  // `falta` matters even with nobody parked here: with "pendentes" at 2 and `aResolver` empty,
  // after clients got the time-out reply, the query still repeats one interval later.
  if (falta || !d->aResolver.empty()) PedeResolucao(s, d, kIntervaloResolucao);
}

}  // namespace

std::string RespostaTempoEsgotado(const std::string& sessao) {
  return sessao + "|9999|Timeout na comunica\xe7\xe3o com o equipamento.";
}

void EsperaResolucao(Servico* s, Dispositivo* d, std::shared_ptr<Pedido> p) {
  std::fprintf(stderr,
               "satrede: caixa %d, sess\xc3\xa3o %s: em d\xc3\xba"
               "vida; perguntando ao SAT\n",
               p->caixa, p->sessao.c_str());
  d->aResolver.push_back(p);
  // Replacing `prazo` destroys any earlier timer of the command, which cancels its wait. A
  // negative setting becomes 0, giving the time-out reply as soon as the loop runs the handler.
  p->prazo = std::make_unique<asio::steady_timer>(
      s->io, std::chrono::milliseconds(std::max(0, s->cfg.esperaDuvidaMs)));
  // The command owns this timer; a shared pointer in the handler would keep both alive until the
  // wait fired or was cancelled.
  std::weak_ptr<Pedido> fraco = p;
  p->prazo->async_wait([d, fraco](const boost::system::error_code& ec) {
    auto p = fraco.lock();
    // `concluido` is tested besides `ec`, because a handler already due when the command ended
    // still runs without an error.
    if (ec || !p || p->concluido) return;
    Remove(&d->aResolver, p.get());
    // What the library answers for a sale whose reply never came, which
    // hosts recover from; the doubt stays in the state, settled later.
    std::fprintf(stderr,
                 "satrede: caixa %d, sess\xc3\xa3o %s: ainda em d\xc3\xba"
                 "vida; respondida com o tempo esgotado\n",
                 p->caixa, p->sessao.c_str());
    const Mensagem m{{"retorno", RespostaTempoEsgotado(p->sessao)},
                     {"sessao", p->sessao},
                     {"transporte", "32768"}};
    Conclusao c;
    c.resposta = &m;
    Conclui(p.get(), c);
  });
  PedeResolucao(s, d, Relogio::duration::zero());
}

void PedeResolucao(Servico* s, Dispositivo* d, Relogio::duration depois) {
  // A query already pending keeps its own delay: a call with zero delay does not bring forward one
  // armed for a second later.
  if (d->resolucaoPendente || s->parando || !d->resolucao) return;
  // Stays set through the timer, the queue and the worker's run, until Resolvidas clears it, so a
  // device has one query at a time.
  d->resolucaoPendente = true;
  d->resolucao->expires_after(depois);
  d->resolucao->async_wait([s, d](const boost::system::error_code& ec) {
    if (ec) {
      d->resolucaoPendente = false;
      return;
    }
    // Built when the timer fires, so commands parked since it was armed are included. Checkouts 3
    // and 7 give, for example, "3:123,7:124"; an empty list is sent as well.
    std::string sessoes;
    for (const auto& p : d->aResolver)
      sessoes += (sessoes.empty() ? "" : ",") + std::to_string(p->caixa) + ":" +
                 p->sessao;
    auto p = std::make_shared<Pedido>();
    p->funcao = &FuncaoResolucao();
    p->mensagem = {{"funcao", std::string(p->funcao->caminho)},
                   {"caixa", "-1"},
                   {"sessoes", sessoes}};
    p->conclui = [s, d](const Conclusao& c) { Resolvidas(s, d, c); };
    Enfileira(s, d, p);
  });
}

// Walks both messages in step, so it relies on both giving their fields in the same order. "id"
// and "prazo_us" are skipped on either side, being no part of what was asked; a field found in one
// message only makes them differ.
bool MesmosCampos(const Mensagem& a, const Mensagem& b) {
  auto proprio = [](const std::string& nome) {
    return nome == "id" || nome == "prazo_us";
  };
  auto i = a.begin(), j = b.begin();
  for (;;) {
    while (i != a.end() && proprio(i->first)) ++i;
    while (j != b.end() && proprio(j->first)) ++j;
    if (i == a.end() || j == b.end()) return i == a.end() && j == b.end();
    if (i->first != j->first || i->second != j->second) return false;
    ++i;
    ++j;
  }
}

// Requiring `presentes` at 0 or less keeps two identical sales apart while a client still waits
// for the first: they may be two real sales.
std::shared_ptr<Pedido> PedidoRepetido(const Dispositivo& d, const Pedido& p) {
  for (const auto* fila : {&d.fila.DoCaixa(p.caixa), &d.emCurso, &d.aResolver})
    for (const auto& q : *fila)
      if (q->funcao == p.funcao && q->caixa == p.caixa && q->presentes <= 0 &&
          !q->concluido && MesmosCampos(q->mensagem, p.mensagem))
        return q;
  return nullptr;
}

}  // namespace satrede
