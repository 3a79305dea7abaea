// satrede's pieces on their own: the form, the code page, the hashes, the
// state file, the worker's messages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "canal.h"
#include "duvidas.h"
#include "estado.h"
#include "formulario.h"
#include "gravador_estado.h"
#include "plataforma/plataforma.h"
#include "segredos.h"
#include "ultimas_respostas.h"

namespace satrede {
namespace {

TEST(Formulario, DecodificaCampos) {
  std::string erro;
  // One text covers the decoding rules: %41 gives "A", "+" a space, hex digits come in either
  // case, and "c" without "=" gets an empty value. The empty pieces left by "&&" and the final "&"
  // must not make it fail.
  auto c = DecodificaFormulario("a=1&b=%41+x&&c&d=%c3%A7%00z&", &erro);
  ASSERT_TRUE(c) << erro;
  EXPECT_EQ(c->at("a"), "1");
  EXPECT_EQ(c->at("b"), "A x");
  EXPECT_EQ(c->at("c"), "");
  // The length is given because %00 decodes to a real NUL, where a plain literal would end: two
  // bytes of ç, the NUL and "z".
  EXPECT_EQ(c->at("d"), std::string("\xc3\xa7\0z", 4));
  // Escapes that are not hex or are cut short are refused in values and in names, and so is a name
  // given twice, rather than one value silently winning.
  for (const char* ruim : {"a=%zz", "a=%4", "a=1%", "%g1=2", "a=1&a=2"})
    EXPECT_FALSE(DecodificaFormulario(ruim, &erro)) << ruim;
}

// The whole text must be a number within the inclusive limits. Leading zeros pass, a leading space
// or trailing letter does not, and fourteen digits must be refused rather than wrap into range.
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
  // A minus sign is accepted when the range reaches below zero, so "-1" above fails for its value,
  // not for its sign.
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
  // Option 3 is refused for its value: only options 1 and 2 appear among the accepted uses.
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
  EXPECT_EQ(ParaUtf8("\x80", p), "\xe2\x82\xac");
  // 0x81 has no character in Windows-1252
  EXPECT_EQ(ParaUtf8("a\x81"
                     "b",
                     p),
            "a\xef\xbf\xbd"
            "b");
  // The output outgrows the input: 10001 bytes become 10002, with the two-byte character at the
  // very end, where a conversion in blocks or into a buffer sized by the input would lose it.
  EXPECT_EQ(ParaUtf8(std::string(10000, 'x') + "\xe9", p),
            std::string(10000, 'x') + "\xc3\xa9");
  // UTF-8 input is checked too, not passed through: the valid ç stays and the stray 0xff becomes
  // U+FFFD.
  EXPECT_EQ(ParaUtf8("\xc3\xa7\xff", "UTF-8"), "\xc3\xa7\xef\xbf\xbd");
  EXPECT_FALSE(PaginaConhecida("NAO-EXISTE"));
}

TEST(Segredos, HashesConferemSoOSeu) {
  // Both kinds of hash go through the same HashValido and ConfereSegredo, which must tell them
  // apart by the stored text.
  const std::string token = HashToken("abc"), senha = HashSenha("s", 1000);
  EXPECT_TRUE(HashValido(token));
  EXPECT_TRUE(HashValido(senha));
  EXPECT_TRUE(ConfereSegredo("abc", token));
  EXPECT_FALSE(ConfereSegredo("abd", token));
  EXPECT_TRUE(ConfereSegredo("s", senha));
  EXPECT_FALSE(ConfereSegredo("t", senha));
  EXPECT_NE(HashSenha("s", 1000), senha);  // salted
  for (const char* ruim : {"", "abc", "sha256$12", "pbkdf2-sha256$0$00$00",
                           "pbkdf2-sha256$10$zz$00", "md5$00"}) {
    EXPECT_FALSE(HashValido(ruim)) << ruim;
    // ConfereSegredo has to refuse a malformed hash by itself, without counting on the caller to
    // have run HashValido first.
    EXPECT_FALSE(ConfereSegredo("", ruim)) << ruim;
  }
  EXPECT_EQ(GeraToken().size(), 64u);
  EXPECT_NE(GeraToken(), GeraToken());
}

TEST(Estado, SessoesSeguemESeGuardam) {
  // Sessions run from 1 to 999999 and then start again at 1; 0 means none drawn yet and is never
  // drawn.
  EXPECT_EQ(SessaoSeguinte(0), 1);
  EXPECT_EQ(SessaoSeguinte(41), 42);
  EXPECT_EQ(SessaoSeguinte(999999), 1);
  EXPECT_EQ(SessaoAdiante(0, 100), 100);
  EXPECT_EQ(SessaoAdiante(500, 100), 600);
  // Wraps: 49 steps reach 999999 and the other 51 end at 51. SessoesAte counts the same way back,
  // giving 100 from 999950 to 51.
  EXPECT_EQ(SessaoAdiante(999950, 100), 51);
  EXPECT_EQ(SessoesAte(500, 500), 0);
  EXPECT_EQ(SessoesAte(0, 1000), 1000);  // a fresh counter draws 1 first
  EXPECT_EQ(SessoesAte(999999, 51), 51);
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
  // The literal is split because "\xf3d" would be read as one longer hex escape. The length of 5
  // keeps the NUL and the "x" after it.
  e.codigo = std::string(
      "c\xf3"
      "d\0x",
      5);  // any bytes
  e.pendente = "novo";
  // More owners than are kept, so the earliest are dropped. Session 1 was registered to checkout
  // 1, and must answer -1 once forgotten.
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
  // A file cut short is an error, unlike a missing one, which loads as the initial state;
  // otherwise a damaged file would quietly restart the sessions. The unnamed stream closes at the
  // end of the statement, so the text is on disk before the load.
  std::ofstream(arquivo) << "{\"ultima_sessao\": ";
  EstadoTrabalhador quebrado;
  EXPECT_FALSE(CarregaEstado(arquivo, &quebrado, &erro));
  std::filesystem::remove_all(modelo);
}

// Each checkout's kept reply: its file round trip, byte for byte; the
// oldest dropped first past either cap, the newest always kept.
TEST(UltimasRespostas, GuardaLeEDescartaAsMaisVelhas) {
  // mkdtemp writes the final name over the X's, so this must be a writable array; from then on it
  // holds the directory's path.
  char modelo[] = "/tmp/satrede-ultimas.XXXXXX";
  ASSERT_NE(mkdtemp(modelo), nullptr);
  const std::string venda =
      std::string("000007|06000|0000|Emitido\xe9|\0|", 22);
  UltimaResposta u;
  std::string retorno;
  ASSERT_TRUE(LeTextoUltima(TextoUltima(7, 3, "CFe123", venda), &u, &retorno));
  EXPECT_EQ(u.sessao, 7);
  EXPECT_EQ(u.ordem, 3u);
  EXPECT_EQ(u.chave, "CFe123");
  EXPECT_EQ(retorno, venda);
  // Each text breaks one thing: nothing at all, another version, a session above or below the
  // range, no ordem line, and no empty line between the header and the reply.
  for (const char* ruim :
       {"", "satrede-ultima 2\nsessao 7\nordem 1\nchave \n\nx",
        "satrede-ultima 1\nsessao 1000000\nordem 1\nchave \n\nx",
        "satrede-ultima 1\nsessao -1\nordem 1\nchave \n\nx",
        "satrede-ultima 1\nsessao 7\nchave \n\nx",
        "satrede-ultima 1\nsessao 7\nordem 1\nchave x\n"})
    EXPECT_FALSE(LeTextoUltima(ruim, &u, &retorno)) << ruim;

  UltimasRespostas ultimas;
  ultimas.prefixo = std::string(modelo) + "/d";
  ultimas.maxCaixas = 3;
  ultimas.maxBytes = 1 << 20;
  std::string erro;
  // With room for three, the second reply of 1 makes it newer than 2 and 3, so the arrival of 4
  // pushes out 2 and not 1.
  for (int caixa : {1, 2, 3, 1, 4})  // 1 again: 2 is the oldest then
    ASSERT_TRUE(GuardaUltima(&ultimas, caixa, 100 + caixa,
                             std::to_string(100 + caixa) + "|06000|", "",
                             &erro))
        << erro;
  EXPECT_EQ(ultimas.caixas.size(), 3u);
  EXPECT_FALSE(ultimas.caixas.count(2));
  // Dropping a reply must remove its file too, or a restart would bring it back.
  EXPECT_FALSE(std::filesystem::exists(ArquivoUltima(ultimas, 2)));
  // The session asked for has to match the one kept, so a checkout is never handed the reply to a
  // different command.
  EXPECT_TRUE(LeUltima(ultimas, 1, 101, &retorno));
  EXPECT_EQ(retorno, "101|06000|");
  EXPECT_FALSE(LeUltima(ultimas, 1, 100, &retorno));  // another session's

  // Loaded again, as a restarted worker does; then a byte cap that only the
  // newest fits under.
  UltimasRespostas lidas;
  lidas.prefixo = ultimas.prefixo;
  // Checkout 2 has no file any more, and loading it must add nothing. The byte total and the order
  // counter have to come back equal, so that the caps and the ages go on as before the restart.
  for (int caixa : {1, 2, 3, 4}) CarregaUltima(&lidas, caixa);
  EXPECT_EQ(lidas.caixas.size(), 3u);
  EXPECT_EQ(lidas.bytes, ultimas.bytes);
  EXPECT_EQ(lidas.ordem, ultimas.ordem);
  // The new reply alone is 10 bytes long, so no other can stay beside it.
  lidas.maxBytes = 10;
  ASSERT_TRUE(GuardaUltima(&lidas, 9, 109, "109|07000|", "", &erro));
  EXPECT_EQ(lidas.caixas.size(), 1u);
  EXPECT_TRUE(LeUltima(lidas, 9, 109, &retorno));
  std::filesystem::remove_all(modelo);
}

// The state's values out of their ranges are refused; each range's edges,
// as a running server writes them, load.
TEST(Estado, FaixasDosValores) {
  char modelo[] = "/tmp/satrede-faixas.XXXXXX";
  ASSERT_NE(mkdtemp(modelo), nullptr);
  const std::string arquivo = std::string(modelo) + "/d.json";
  // The edges that load are 0 and 999999 for ultima_sessao, -1 and 999 for a checkout, and -1 and
  // 999999 for ultima and duvida. A number written as a string, or a key such as "1x" that only
  // starts as a number, is refused too.
  struct {
    const char* texto;
    bool carrega;
  } casos[] = {
      {R"({"ultima_sessao":0,"caixas":{},"donos":[]})", true},
      {R"({"ultima_sessao":999999,"caixas":{"-1":{"ultima":-1,"duvida":-1},)"
       R"("999":{"ultima":999999,"duvida":0}},"donos":[[1,-1],[999999,999]]})",
       true},
      {R"({"ultima_sessao":1000000,"caixas":{},"donos":[]})", false},
      {R"({"ultima_sessao":-1,"caixas":{},"donos":[]})", false},
      {R"({"ultima_sessao":1,"caixas":{"1000":{}},"donos":[]})", false},
      {R"({"ultima_sessao":1,"caixas":{"-2":{}},"donos":[]})", false},
      {R"({"ultima_sessao":1,"caixas":{"1x":{}},"donos":[]})", false},
      {R"({"ultima_sessao":1,"caixas":{"1":{"ultima":-2}},"donos":[]})", false},
      {R"({"ultima_sessao":1,"caixas":{"1":{"duvida":1000000}},"donos":[]})",
       false},
      {R"({"ultima_sessao":1,"caixas":{},"donos":[[-1,1]]})", false},
      {R"({"ultima_sessao":1,"caixas":{},"donos":[[1,-2]]})", false},
      {R"({"ultima_sessao":"1","caixas":{},"donos":[]})", false},
  };
  for (const auto& c : casos) {
    std::ofstream(arquivo) << c.texto;
    EstadoTrabalhador e;
    std::string erro;
    EXPECT_EQ(CarregaEstado(arquivo, &e, &erro), c.carrega) << c.texto;
  }
  std::filesystem::remove_all(modelo);
}

// The state file is written through a new file of its own name: a link
// planted where the temporary goes is never followed; what a crash left is
// removed at start, another device's files kept.
TEST(Arquivos, TemporarioNovoEUnicoERestosRemovidos) {
  char modelo[] = "/tmp/satrede-temporarios.XXXXXX";
  ASSERT_NE(mkdtemp(modelo), nullptr);
  const std::string dir = modelo, vitima = dir + "/vitima";
  std::ofstream(vitima) << "intacto";
  // The link takes the plain ".novo" name: a writer that opened that name would write through it
  // and change vitima.
  std::filesystem::create_symlink(vitima, dir + "/d.json.novo");
  std::string erro;
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(SubstituiArquivo(dir + "/d.json", "{}", &erro)) << erro;
  std::ifstream lida(vitima);
  std::string texto((std::istreambuf_iterator<char>(lida)), {});
  EXPECT_EQ(texto, "intacto");
  std::ofstream(dir + "/d.caixa-1.ultima.novo-1-1") << "x";
  std::ofstream(dir + "/e.json.novo-1-1") << "x";
  // The prefix "d." picks the device: its leftovers go, the planted link among them, while d.json
  // itself and e's file stay. Removing the link must leave its target alone.
  RemoveTemporarios(dir, "d.");
  std::vector<std::string> nomes;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    nomes.push_back(e.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted before comparing.
  std::sort(nomes.begin(), nomes.end());
  EXPECT_EQ(nomes,
            (std::vector<std::string>{"d.json", "e.json.novo-1-1", "vitima"}));
  std::filesystem::remove_all(modelo);
}

// A lock held is waited for, then refused naming its holder.
TEST(Arquivos, TravaSeguradaRecusaComODono) {
  char modelo[] = "/tmp/satrede-trava.XXXXXX";
  ASSERT_NE(mkdtemp(modelo), nullptr);
  const std::string trava = std::string(modelo) + "/t.trava";
  std::string erro, aguardou;
  auto aguarda = [&](const std::string& dono) { aguardou = dono; };
  // This lock is still held when the second attempt is made, so the holder reported, both to the
  // callback and in the error, is this very process.
  ASSERT_TRUE(TravaParaSempre(trava, 0, aguarda, &erro)) << erro;
  // flock's locks belong to each opening: a second one conflicts
  EXPECT_FALSE(TravaParaSempre(trava, 200, aguarda, &erro));
  EXPECT_EQ(aguardou, std::to_string(getpid()));
  EXPECT_NE(erro.find("em uso pelo processo " + std::to_string(getpid())),
            std::string::npos)
      << erro;
  std::filesystem::remove_all(modelo);
}

// A retry joins only a command of the same function and fields.
TEST(Duvidas, MesmosCamposSemOsDoServidor) {
  // id and prazo_us differ between the two messages and must not count. A single space in the sale
  // does, and so does a field that only one side has, such as restrito.
  const Mensagem a{{"funcao", "enviardadosvenda"},
                   {"caixa", "1"},
                   {"dados_venda", "<CFe/>"},
                   {"id", "1"},
                   {"prazo_us", "5"}};
  Mensagem b{{"funcao", "enviardadosvenda"},
             {"caixa", "1"},
             {"dados_venda", "<CFe/>"},
             {"id", "9"}};
  EXPECT_TRUE(MesmosCampos(a, b));
  b["dados_venda"] = "<CFe />";
  EXPECT_FALSE(MesmosCampos(a, b));
  b["dados_venda"] = "<CFe/>";
  b["restrito"] = "1";
  EXPECT_FALSE(MesmosCampos(a, b));
  // The message is in single-byte Windows-1252, with the session's digits put in front unchanged.
  EXPECT_EQ(RespostaTempoEsgotado("000042"),
            "000042|9999|Timeout na comunica\xe7\xe3o com o equipamento.");
}

// Writes land in the order asked; a later one holds all an earlier one
// would have written; a failed one says why; the last ones asked land
// before the writer goes.
TEST(GravadorEstado, GravaEmOrdemESemPerder) {
  char modelo[] = "/tmp/satrede-gravador.XXXXXX";
  ASSERT_NE(mkdtemp(modelo), nullptr);
  const std::string arquivo = std::string(modelo) + "/d.json";
  std::string erro;
  EstadoTrabalhador e, lido;
  {
    // The inner block ends the writer's life before the file is read again below.
    GravadorEstado g(arquivo);
    unsigned long long ultimo = 0;
    for (int marca = 1000; marca <= 50000; marca += 1000) {
      e.ultimaSessao = marca;
      ultimo = g.Pede(e);
    }
    // Waits for the last request to land. The first request's number must then count as written
    // too, though its own state may never have reached the disk separately.
    EXPECT_TRUE(g.Gravado(ultimo, true, &erro)) << erro;
    EXPECT_TRUE(g.Gravado(1, false, &erro));  // covered by the last
    ASSERT_TRUE(CarregaEstado(arquivo, &lido, &erro)) << erro;
    EXPECT_EQ(lido.ultimaSessao, 50000);
    e.ultimaSessao = 60000;
    // Nobody waits for this request, so only the writer's destructor can make sure that 60000 is
    // in the file.
    g.Pede(e);
  }
  ASSERT_TRUE(CarregaEstado(arquivo, &lido, &erro)) << erro;
  EXPECT_EQ(lido.ultimaSessao, 60000);

  // The directory "falta" does not exist, so the write cannot succeed; the reason has to reach
  // whoever asks about that request.
  GravadorEstado sem(std::string(modelo) + "/falta/d.json");
  const auto t = sem.Pede(e);
  erro.clear();
  EXPECT_FALSE(sem.Gravado(t, true, &erro));
  EXPECT_FALSE(erro.empty());
  std::filesystem::remove_all(modelo);
}

TEST(Canal, MensagensPassamInteiras) {
  const Mensagem m{{"a", std::string("\0\xff|x", 4)}, {"", ""}, {"b", "2"}};
  // Four bytes of length come first and count only the body, hence the substr(4) and the size less
  // 4. The values hold a NUL, 0xff and a "|", and one name is empty, so no byte can serve as a
  // separator.
  const std::string s = SerializaMensagem(m);
  const auto lida = LeCorpoMensagem(s.substr(4));
  ASSERT_TRUE(lida);
  EXPECT_EQ(*lida, m);
  EXPECT_EQ(LeComprimento(reinterpret_cast<const unsigned char*>(s.data())),
            s.size() - 4);
  // A body cut at any point, from nothing to one byte short, must be refused rather than read as a
  // shorter message.
  for (size_t n = 0; n + 4 < s.size(); ++n)
    EXPECT_FALSE(LeCorpoMensagem(s.substr(4, n))) << n;
  // The last argument comes back both for a field that is not a number and for one that is absent.
  EXPECT_EQ(CampoInteiro(m, "b", -1), 2);
  EXPECT_EQ(CampoInteiro(m, "a", -1), -1);
  EXPECT_EQ(CampoInteiro(m, "z", -1), -1);
}

}  // namespace
}  // namespace satrede
