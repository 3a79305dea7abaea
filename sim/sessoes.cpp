// ConsultarNumeroSessao ("<code>|%06d") and ConsultarUltimaSessaoFiscal
// ("<code>"): stored replies, sent again as plain text exactly as their host
// got them the first time.
#include "sim/sessoes.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "sim/comandos.h"

namespace satsim {

namespace {

// A session number as a number: "000005" and "5" are one session.
std::optional<long long> Numero(std::string_view t) {
  // The whole text must be digits, with at most a leading '-': "", "+5", " 5", "5x" and a value
  // too large for long long are no number.
  long long v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size())
    return std::nullopt;
  return v;
}

// By value when both are numbers, else by exact text, so "abc" still matches itself.
bool MesmaSessao(const std::string& a, const std::string& b) {
  const auto na = Numero(a);
  const auto nb = Numero(b);
  return na && nb ? *na == *nb : a == b;
}

}  // namespace

void GuardaSessao(MemoriaSat& m, const std::string& sessao,
                  const std::string& resposta) {
  // Erased before the push, so a repeated session moves to the back and the deque stays ordered
  // from oldest to newest.
  std::erase_if(m.sessoes, [&](const SessaoGuardada& s) {
    return MesmaSessao(s.sessao, sessao);
  });
  m.sessoes.push_back({sessao, resposta});
  size_t bytes = 0;
  for (const SessaoGuardada& s : m.sessoes) bytes += s.resposta.size();
  // Drops from the oldest end. The reply just added stays even when it alone is over the byte
  // limit.
  while (m.sessoes.size() > 1 && (m.sessoes.size() > kSessoesGuardadas ||
                                  bytes > kBytesSessoesGuardadas)) {
    bytes -= m.sessoes.front().resposta.size();
    m.sessoes.pop_front();
  }
}

Resposta ConsultaNumeroSessao(const Pedido& p, ContextoComando& c) {
  const auto f = DivideParametros(p.parametros, 2);
  if (const auto recusa = RecusaAcesso(c, "11", f[0]))
    return RespostaPadrao(p.sessao, *recusa);
  // A missing or malformed number gets the same answer as a session that is not stored.
  if (f.size() == 2 && Numero(f[1])) {
    const auto& sessoes = c.memoria.sessoes;
    const auto s = std::find_if(
        sessoes.rbegin(), sessoes.rend(),
        [&](const SessaoGuardada& g) { return MesmaSessao(g.sessao, f[1]); });
    if (s != sessoes.rend()) return RespostaTexto(s->resposta);
  }
  return RespostaPadrao(p.sessao, kSessaoNaoExiste);
}

Resposta ConsultaUltimaSessaoFiscal(const Pedido& p, ContextoComando& c) {
  // The whole of the parameters is the code; a '|' in it is not split off.
  const std::string codigo(p.parametros.begin(), p.parametros.end());
  if (const auto recusa = RecusaAcesso(c, "19", codigo))
    return RespostaPadrao(p.sessao, *recusa);
  if (!c.memoria.ultimaSessaoFiscal)
    return RespostaPadrao(p.sessao, kSemSessaoFiscal);
  return RespostaTexto(*c.memoria.ultimaSessaoFiscal);
}

}  // namespace satsim
