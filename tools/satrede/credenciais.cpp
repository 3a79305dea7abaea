/*
 * Reads an Authorization header into an Apresentada and checks it against the configured hashes.
 * LeAutorizacao sorts it by scheme; ConfereToken then acts only on a Bearer token and ConfereSenha
 * only on a Basic pair. Given another kind, each returns a Credencial that grants nothing and only
 * tells, in dada, whether a header came.
 */
#include "credenciais.h"

#include <boost/beast/core/detail/base64.hpp>
#include <cctype>

#include "plataforma/cripto.h"
#include "segredos.h"

namespace satrede {
namespace {

namespace base64 = boost::beast::detail::base64;

bool Iguais(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         IguaisTempoConstante(a.data(), b.data(), a.size());
}

// Takes a scheme's name (any case) and the spaces after it.
bool TiraEsquema(std::string_view* cabecalho, std::string_view esquema) {
  if (cabecalho->size() < esquema.size()) return false;
  // Only the header's letters are lowered, so esquema must be given in lower case. A mismatch
  // leaves the header untouched, ready for the next scheme to be tried.
  for (size_t i = 0; i < esquema.size(); ++i)
    if (std::tolower(static_cast<unsigned char>((*cabecalho)[i])) != esquema[i])
      return false;
  cabecalho->remove_prefix(esquema.size());
  while (!cabecalho->empty() && cabecalho->front() == ' ')
    cabecalho->remove_prefix(1);
  return true;
}

}  // namespace

Apresentada::~Apresentada() {
  ApagaMemoria(usuario.data(), usuario.size());
  ApagaMemoria(segredo.data(), segredo.size());
}

Apresentada LeAutorizacao(std::string_view cabecalho) {
  Apresentada a;
  if (cabecalho.empty()) return a;
  a.tipo = Apresentada::Tipo::outra;
  if (TiraEsquema(&cabecalho, "basic ")) {
    // decoded_size is an upper bound, so the buffer is cut afterwards to the bytes really written.
    std::string claro(base64::decoded_size(cabecalho.size()), '\0');
    const auto n =
        base64::decode(claro.data(), cabecalho.data(), cabecalho.size());
    claro.resize(n.first);
    // The first colon ends the user, so the password may hold more of them. Without a colon the
    // type stays outra.
    const size_t dois = claro.find(':');
    if (dois != std::string::npos) {
      a.tipo = Apresentada::Tipo::basic;
      a.usuario = claro.substr(0, dois);
      a.segredo = claro.substr(dois + 1);
    }
    ApagaMemoria(claro.data(), claro.size());
  } else if (TiraEsquema(&cabecalho, "bearer ")) {
    a.tipo = Apresentada::Tipo::bearer;
    a.segredo = std::string(cabecalho);
  }
  return a;
}

Credencial ConfereToken(const Configuracao& c, const ConfiguracaoDispositivo* d,
                        const Apresentada& a) {
  Credencial r;
  r.dada = a.tipo != Apresentada::Tipo::nenhuma;
  if (a.tipo != Apresentada::Tipo::bearer) return r;
  r.admin =
      !c.adminTokenHash.empty() && ConfereSegredo(a.segredo, c.adminTokenHash);
  r.saude =
      !c.saudeTokenHash.empty() && ConfereSegredo(a.segredo, c.saudeTokenHash);
  // The loop does not stop at a match: if checkouts 2 and 5 share a token, the map's ascending
  // order makes 5 the result.
  if (d != nullptr)
    for (const auto& [caixa, hash] : d->tokens)
      if (ConfereSegredo(a.segredo, hash)) r.caixa = caixa;
  return r;
}

Credencial ConfereSenha(const Configuracao& c, const Apresentada& a) {
  Credencial r;
  r.dada = a.tipo != Apresentada::Tipo::nenhuma;
  if (a.tipo != Apresentada::Tipo::basic) return r;
  const bool admin = Iguais(a.usuario, c.adminUsuario);
  const bool saude = Iguais(a.usuario, c.saudeUsuario);
  // One hash per guess, whichever user it names.
  if (!c.saudeSenhaHash.empty() && (saude || c.adminSenhaHash.empty()))
    r.saude = ConfereSegredo(a.segredo, c.saudeSenhaHash) && saude;
  else if (!c.adminSenhaHash.empty())
    r.admin = ConfereSegredo(a.segredo, c.adminSenhaHash) && admin;
  return r;
}

}  // namespace satrede
