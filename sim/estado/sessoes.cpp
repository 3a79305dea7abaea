/*
 * Keeps the latest replies in MemoriaSat's deque, oldest first, and finds them again by session
 * number. Storing and searching share MesmaSessao, so both agree on which spellings name the same
 * session.
 */
#include "sim/estado/sessoes.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace satsim {

namespace {

std::optional<long long> Numero(std::string_view t) {
  long long v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  // The whole text must be consumed and fit a long long: "12a" stops at the 'a' and is refused, as
  // is an empty text.
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size())
    return std::nullopt;
  return v;
}

bool MesmaSessao(std::string_view a, std::string_view b) {
  const auto na = Numero(a);
  const auto nb = Numero(b);
  // Numbers compare by value, so "000005" matches "5"; if either side is not a number, the texts
  // must be identical.
  return na && nb ? *na == *nb : a == b;
}

}  // namespace

bool NumeroSessaoValido(std::string_view sessao) {
  return Numero(sessao).has_value();
}

void GuardaSessao(MemoriaSat& m, const std::string& sessao,
                  const std::string& resposta) {
  std::erase_if(m.sessoes, [&](const SessaoGuardada& s) {
    return MesmaSessao(s.sessao, sessao);
  });
  m.sessoes.push_back({sessao, resposta});
  size_t bytes = 0;
  for (const SessaoGuardada& s : m.sessoes) bytes += s.resposta.size();
  // The size test keeps the newest reply even when it alone exceeds the byte limit.
  while (m.sessoes.size() > 1 && (m.sessoes.size() > kSessoesGuardadas ||
                                  bytes > kBytesSessoesGuardadas)) {
    bytes -= m.sessoes.front().resposta.size();
    m.sessoes.pop_front();
  }
}

// The pointer refers into m.sessoes, so use it before the next GuardaSessao, which may erase that
// entry.
const SessaoGuardada* AchaSessao(const MemoriaSat& m, std::string_view sessao) {
  const auto s = std::find_if(
      m.sessoes.rbegin(), m.sessoes.rend(),
      [&](const SessaoGuardada& g) { return MesmaSessao(g.sessao, sessao); });
  return s == m.sessoes.rend() ? nullptr : &*s;
}

}  // namespace satsim
