// Who the Authorization header says the client is, and who may read the
// server's health in each configuration.
#include "credenciais.h"

#include <gtest/gtest.h>

#include <boost/beast/core/detail/base64.hpp>

#include "acesso_saude.h"
#include "segredos.h"

namespace satrede {
namespace {

// Builds the header a client sends for HTTP Basic: "Basic " and the base64 of "user:password". The
// text goes in as given, so a case can leave out the colon.
std::string Basic(const std::string& usuario_senha) {
  namespace base64 = boost::beast::detail::base64;
  // encoded_size gives the room for padded base64: the 19 bytes of "gerente:senha-admin" take 28
  // characters. encode returns how many it wrote, and the resize below keeps just those.
  std::string b(base64::encoded_size(usuario_senha.size()), '\0');
  b.resize(
      base64::encode(b.data(), usuario_senha.data(), usuario_senha.size()));
  return "Basic " + b;
}

// The administrator, the status credential and a checkout's token, each
// with a password and a token of its own.
struct Fixture {
  Configuracao cfg;
  Fixture() {
    cfg.adminUsuario = "gerente";
    cfg.adminSenhaHash = HashSenha("senha-admin", 10);
    cfg.adminTokenHash = HashToken("token-admin");
    cfg.saudeUsuario = "monitor";
    cfg.saudeSenhaHash = HashSenha("senha-saude", 10);
    cfg.saudeTokenHash = HashToken("token-saude");
    cfg.dispositivos.emplace_back();
    // The index is the checkout's number: presenting this token must come back as caixa 3.
    cfg.dispositivos[0].tokens[3] = HashToken("token-caixa-3");
  }
  // Only a Basic header goes to the password check. The rest, an absent header and an unknown
  // scheme included, goes to the token check, which must then grant them nothing.
  Credencial Confere(const std::string& cabecalho) const {
    const Apresentada a = LeAutorizacao(cabecalho);
    return a.tipo == Apresentada::Tipo::basic
               ? ConfereSenha(cfg, a)
               : ConfereToken(cfg, &cfg.dispositivos[0], a);
  }
};

// In these cases dada says only that a header came, right or wrong; admin, saude and caixa say
// what it proved. Crossing a user with the other's password, or sending a password as a Bearer
// token, proves nothing.
TEST(Credenciais, CadaCabecalhoProvaSoOQueE) {
  const Fixture f;
  struct {
    std::string cabecalho;
    bool dada, admin, saude;
    int caixa;
  } casos[] = {
      {"", false, false, false, -1},
      {Basic("gerente:senha-admin"), true, true, false, -1},
      {"bAsIc  " + Basic("gerente:senha-admin").substr(6), true, true, false,
       -1},
      {Basic("gerente:senha-saude"), true, false, false, -1},
      {Basic("monitor:senha-saude"), true, false, true, -1},
      {Basic("monitor:senha-admin"), true, false, false, -1},
      {Basic("outro:senha-admin"), true, false, false, -1},
      {Basic("sem-dois-pontos"), true, false, false, -1},
      {"Bearer token-admin", true, true, false, -1},
      {"Bearer token-saude", true, false, true, -1},
      {"Bearer token-caixa-3", true, false, false, 3},
      {"Bearer senha-admin", true, false, false, -1},
      {"Digest qualquer", true, false, false, -1},
  };
  for (const auto& c : casos) {
    const Credencial r = f.Confere(c.cabecalho);
    EXPECT_EQ(r.dada, c.dada) << c.cabecalho;
    EXPECT_EQ(r.admin, c.admin) << c.cabecalho;
    EXPECT_EQ(r.saude, c.saude) << c.cabecalho;
    EXPECT_EQ(r.caixa, c.caixa) << c.cabecalho;
  }
}

TEST(AcessoSaude, UmaRegraEmCadaConfiguracao) {
  // nenhuma keeps the default flags, as with no header; qualquer presented something that proved
  // nothing. The rule must treat both alike.
  CredencialSaude nenhuma, qualquer, admin, saude;
  qualquer.dada = admin.dada = saude.dada = true;
  admin.admin = true;
  saude.saude = true;
  enum Config { vazia, soAdminSenha, soAdminToken, soTokens, soSaude, tudo };
  // Any non-empty value counts as configured here, so "x" needs no real hash. The checkout's token
  // goes on the second device, so a rule that looked only at the first would leave soTokens open
  // and fail.
  auto monta = [](Config k, bool aberta) {
    Configuracao c;
    c.dispositivos.emplace_back();
    c.dispositivos.emplace_back();
    if (k == soAdminSenha || k == tudo) c.adminSenhaHash = "x";
    if (k == soAdminToken) c.adminTokenHash = "x";
    if (k == soTokens || k == tudo) c.dispositivos[1].tokens[1] = "x";
    if (k == soSaude || k == tudo) c.saudeTokenHash = "x";
    c.saudeAberta = aberta;
    return c;
  };
  const auto A = AcessoSaude::aberto, P = AcessoSaude::permitido,
             N = AcessoSaude::negado;
  // Access is open when nothing is configured or saudeAberta is set. Otherwise only the
  // administrator and the status credential get in, even where checkout tokens alone are
  // configured.
  struct {
    Config k;
    bool aberta;
    AcessoSaude nenhuma, qualquer, admin, saude;
  } casos[] = {
      {vazia, false, A, A, A, A},        {soAdminSenha, false, N, N, P, P},
      {soAdminToken, false, N, N, P, P}, {soTokens, false, N, N, P, P},
      {soSaude, false, N, N, P, P},      {tudo, false, N, N, P, P},
      {vazia, true, A, A, A, A},         {tudo, true, A, A, A, A},
  };
  for (const auto& c : casos) {
    const Configuracao cfg = monta(c.k, c.aberta);
    // SaudePedeCredencial must agree with the decision itself: true exactly where a client without
    // a credential is refused.
    EXPECT_EQ(SaudePedeCredencial(cfg), c.nenhuma == N) << c.k;
    EXPECT_EQ(DecideAcessoSaude(cfg, nenhuma), c.nenhuma) << c.k;
    EXPECT_EQ(DecideAcessoSaude(cfg, qualquer), c.qualquer) << c.k;
    EXPECT_EQ(DecideAcessoSaude(cfg, admin), c.admin) << c.k;
    EXPECT_EQ(DecideAcessoSaude(cfg, saude), c.saude) << c.k;
  }
}

}  // namespace
}  // namespace satrede
