// satrede's pieces on their own: the form, the code page, the hashes, the
// state file, the worker's messages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "canal.h"
#include "estado.h"
#include "formulario.h"
#include "gravador_estado.h"
#include "plataforma/plataforma.h"
#include "segredos.h"

namespace satrede {
namespace {

TEST(Formulario, DecodificaCampos) {
  std::string erro;
  // Empty pairs, from && or a trailing &, are skipped, while a name without = counts as a field
  // with an empty value.
  auto c = DecodificaFormulario("a=1&b=%41+x&&c&d=%c3%A7%00z&", &erro);
  ASSERT_TRUE(c) << erro;
  EXPECT_EQ(c->at("a"), "1");
  EXPECT_EQ(c->at("b"), "A x");
  EXPECT_EQ(c->at("c"), "");
  EXPECT_EQ(c->at("d"), std::string("\xc3\xa7\0z", 4));
  // Bad escapes fail in names as well as values, and a repeated name is refused rather than
  // letting one value win.
  for (const char* ruim : {"a=%zz", "a=%4", "a=1%", "%g1=2", "a=1&a=2"})
    EXPECT_FALSE(DecodificaFormulario(ruim, &erro)) << ruim;
}

// The whole text must be a number within the given bounds, both inclusive. Leading zeros pass, but
// a space, a lone sign or a trailing letter does not.
TEST(Formulario, Inteiros) {
  struct {
    const char* texto;
    bool vale;
  } casos[] = {{"0", true},   {"999", true},
               {"007", true}, {"1000", false},
               {"-1", false}, {"1a", false},
               {"", false},   {"-", false},
               {" 1", false}, {"99999999999999", false}};
  for (const auto& c : casos)
    EXPECT_EQ(LeInteiro(c.texto, 0, 999).has_value(), c.vale) << c.texto;
  EXPECT_EQ(LeInteiro("-5", -9, 9), -5);
}

TEST(Formulario, ConfereCamposDaFuncao) {
  const Funcao& troca = *BuscaFuncao("trocarcodigodeativacao");
  EXPECT_EQ(ConfereCampos(troca, {{"numero_caixa", "1"},
                                  {"novo_codigo_ativacao", "x"},
                                  {"opcao", "1"}}),
            "");
  EXPECT_NE(ConfereCampos(troca, {{"numero_caixa", "1"},
                                  {"novo_codigo_ativacao", "x"},
                                  {"opcao", "2"}}),
            "");  // option 2 wants the emergency code
  // These fields suffice for option 1, so the refusal comes from the option's value.
  EXPECT_NE(ConfereCampos(troca, {{"numero_caixa", "1"},
                                  {"novo_codigo_ativacao", "x"},
                                  {"opcao", "3"}}),
            "");
  EXPECT_EQ(BuscaFuncao("EnviarDadosVenda"), nullptr);  // lower case only
}

TEST(Codificacao, Windows1252ParaUtf8) {
  const std::string p = "WINDOWS-1252";
  EXPECT_EQ(ParaUtf8("SAT em Opera\xe7\xe3o", p),
            "SAT em Opera\xc3\xa7\xc3\xa3o");
  // 0x80 tells the code pages apart: here it is the euro sign, while Latin-1 would give U+0080.
  EXPECT_EQ(ParaUtf8("\x80", p), "\xe2\x82\xac");
  // 0x81 has no character in Windows-1252
  EXPECT_EQ(ParaUtf8("a\x81"
                     "b",
                     p),
            "a\xef\xbf\xbd"
            "b");
  // The accent comes last and grows to two bytes, so 10001 bytes in must give 10002 out, with
  // nothing cut at the end of a long text.
  EXPECT_EQ(ParaUtf8(std::string(10000, 'x') + "\xe9", p),
            std::string(10000, 'x') + "\xc3\xa9");
  // UTF-8 input is checked too: the valid pair stays and the stray 0xff becomes U+FFFD.
  EXPECT_EQ(ParaUtf8("\xc3\xa7\xff", "UTF-8"), "\xc3\xa7\xef\xbf\xbd");
  EXPECT_FALSE(PaginaConhecida("NAO-EXISTE"));
}

TEST(Segredos, HashesConferemSoOSeu) {
  const std::string token = HashToken("abc"), senha = HashSenha("s", 1000);
  EXPECT_TRUE(HashValido(token));
  EXPECT_TRUE(HashValido(senha));
  EXPECT_TRUE(ConfereSegredo("abc", token));
  EXPECT_FALSE(ConfereSegredo("abd", token));
  EXPECT_TRUE(ConfereSegredo("s", senha));
  EXPECT_FALSE(ConfereSegredo("t", senha));
  EXPECT_NE(HashSenha("s", 1000), senha);  // salted
  // Each is malformed in its own way, such as a short digest, zero iterations, a salt that is not
  // hexadecimal or an unknown scheme.
  for (const char* ruim : {"", "abc", "sha256$12", "pbkdf2-sha256$0$00$00",
                           "pbkdf2-sha256$10$zz$00", "md5$00"}) {
    EXPECT_FALSE(HashValido(ruim)) << ruim;
    // An empty secret must not match a hash that cannot be parsed.
    EXPECT_FALSE(ConfereSegredo("", ruim)) << ruim;
  }
  EXPECT_EQ(GeraToken().size(), 64u);
  EXPECT_NE(GeraToken(), GeraToken());
}

TEST(Estado, SessoesSeguemESeGuardam) {
  EXPECT_EQ(SessaoSeguinte(0), 1);
  EXPECT_EQ(SessaoSeguinte(41), 42);
  // Numbers run from 1 to 999999 and wrap to 1; 0 only means that none was drawn yet.
  EXPECT_EQ(SessaoSeguinte(999999), 1);
  EXPECT_EQ(SessaoAdiante(0, 100), 100);
  EXPECT_EQ(SessaoAdiante(500, 100), 600);
  // 999950 + 100 = 1000050, less 999999, is 51.
  EXPECT_EQ(SessaoAdiante(999950, 100), 51);
  // Equal numbers are zero steps apart, not a full turn.
  EXPECT_EQ(SessoesAte(500, 500), 0);
  EXPECT_EQ(SessoesAte(0, 1000), 1000);  // a fresh counter draws 1 first
  EXPECT_EQ(SessoesAte(999999, 51), 51);
  // The inverse of SessaoAdiante across the wrap: 49 steps to 999999, then 51 more.
  EXPECT_EQ(SessoesAte(999950, 51), 100);
  char modelo[] = "/tmp/satrede-estado.XXXXXX";
  ASSERT_NE(mkdtemp(modelo), nullptr);
  const std::string arquivo = std::string(modelo) + "/d.json";
  EstadoTrabalhador e, lido;
  std::string erro;
  ASSERT_TRUE(CarregaEstado(arquivo, &lido, &erro));  // none yet: initial
  EXPECT_EQ(lido.ultimaSessao, 0);
  e.ultimaSessao = 777;
  e.caixas[3] = {10, 11};
  e.codigo = std::string(
      "c\xf3"
      "d\0x",
      5);  // any bytes
  e.pendente = "novo";
  // Records more owners than the state keeps, so the oldest must fall out. Session 2100 is the
  // newest and survives; session 1 is gone. This needs kDonosLembrados to stay below 2100.
  for (int s = 1; s <= 2100; ++s) RegistraDono(&e, s, s % 7);
  ASSERT_TRUE(GravaEstado(arquivo, e, &erro)) << erro;
  ASSERT_TRUE(CarregaEstado(arquivo, &lido, &erro)) << erro;
  EXPECT_EQ(lido.ultimaSessao, 777);
  EXPECT_EQ(lido.caixas[3].ultima, 10);
  EXPECT_EQ(lido.caixas[3].duvida, 11);
  EXPECT_EQ(lido.codigo, e.codigo);
  EXPECT_EQ(lido.pendente, "novo");
  EXPECT_EQ(lido.donos.size(), kDonosLembrados);
  EXPECT_EQ(DonoSessao(lido, 2100), 2100 % 7);
  EXPECT_EQ(DonoSessao(lido, 1), -1);  // forgotten
  // A file cut short must fail to load. Taking it for a missing one would restart the session
  // counter at 0.
  std::ofstream(arquivo) << "{\"ultima_sessao\": ";
  EstadoTrabalhador quebrado;
  EXPECT_FALSE(CarregaEstado(arquivo, &quebrado, &erro));
  std::filesystem::remove_all(modelo);
}

// Writes land in the order asked; a later one holds all an earlier one
// would have written; a failed one says why; the last ones asked land
// before the writer goes.
TEST(GravadorEstado, GravaEmOrdemESemPerder) {
  // mkdtemp writes the final name over the X's, so this must be a writable array.
  char modelo[] = "/tmp/satrede-gravador.XXXXXX";
  ASSERT_NE(mkdtemp(modelo), nullptr);
  const std::string arquivo = std::string(modelo) + "/d.json";
  std::string erro;
  EstadoTrabalhador e, lido;
  {
    GravadorEstado g(arquivo);
    unsigned long long ultimo = 0;
    for (int marca = 1000; marca <= 50000; marca += 1000) {
      e.ultimaSessao = marca;
      // Pede returns a ticket for this state; Gravado later takes it to tell whether that write
      // landed.
      ultimo = g.Pede(e);
    }
    EXPECT_TRUE(g.Gravado(ultimo, true, &erro)) << erro;
    EXPECT_TRUE(g.Gravado(1, false, &erro));  // covered by the last
    ASSERT_TRUE(CarregaEstado(arquivo, &lido, &erro)) << erro;
    EXPECT_EQ(lido.ultimaSessao, 50000);
    e.ultimaSessao = 60000;
    // Nobody waits for this write. The end of the block destroys g, which must finish it before
    // the file is read again below.
    g.Pede(e);
  }
  ASSERT_TRUE(CarregaEstado(arquivo, &lido, &erro)) << erro;
  EXPECT_EQ(lido.ultimaSessao, 60000);

  // The directory falta does not exist, so the write has nowhere to land.
  GravadorEstado sem(std::string(modelo) + "/falta/d.json");
  const auto t = sem.Pede(e);
  // Emptied so that the text checked below can only come from this failure.
  erro.clear();
  EXPECT_FALSE(sem.Gravado(t, true, &erro));
  EXPECT_FALSE(erro.empty());
  std::filesystem::remove_all(modelo);
}

TEST(Canal, MensagensPassamInteiras) {
  // Values may hold NUL, 0xff and '|', and a name may be empty, so the format cannot rely on
  // separators.
  const Mensagem m{{"a", std::string("\0\xff|x", 4)}, {"", ""}, {"b", "2"}};
  const std::string s = SerializaMensagem(m);
  // The first four bytes are the length; LeCorpoMensagem takes only what follows them.
  const auto lida = LeCorpoMensagem(s.substr(4));
  ASSERT_TRUE(lida);
  EXPECT_EQ(*lida, m);
  EXPECT_EQ(LeComprimento(reinterpret_cast<const unsigned char*>(s.data())),
            s.size() - 4);
  // Every proper prefix of the body must be refused, even one that ends exactly between two
  // fields.
  for (size_t n = 0; n + 4 < s.size(); ++n)
    EXPECT_FALSE(LeCorpoMensagem(s.substr(4, n))) << n;
  EXPECT_EQ(CampoInteiro(m, "b", -1), 2);
  // A value that is not a number gives the default, just as an absent name does.
  EXPECT_EQ(CampoInteiro(m, "a", -1), -1);
  EXPECT_EQ(CampoInteiro(m, "z", -1), -1);
}

}  // namespace
}  // namespace satrede
