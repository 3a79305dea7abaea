/*
 * Checks how a SAT reply is cut at each '|' and how its fields get their names. DivideCampos does
 * the cutting, and NomeiaCampos picks from a family's candidate layouts the one whose length
 * equals the field count, or falls back to numbered names. For a reply kept from an earlier
 * command, the candidates come from LayoutsDaRespostaArmazenada, which looks at the code inside
 * the reply. The tables below pair a reply with the names expected at a few positions.
 */
#include "layouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace satctl {
namespace {

// Two fields are fixed and the rest are filled in, with no closing '|': Campos(5, "10001") gives
// "000042|10001|v2|v3|v4". An n below 2 still gives two fields.
std::string Campos(int n, const std::string& codigo) {
  std::string r = "000042|" + codigo;
  for (int i = 2; i < n; ++i) r += "|v" + std::to_string(i);
  return r;
}

// The count is the number of separators plus one, so an empty reply is one empty field and a
// closing '|' adds an empty field at the end.
TEST(DivideCampos, CountsAsHostsCount) {
  EXPECT_EQ(DivideCampos("").size(), 1u);
  EXPECT_EQ(DivideCampos("a").size(), 1u);
  EXPECT_EQ(DivideCampos("123456|08000|SAT em Opera\xe7\xe3o|0000|"),
            (std::vector<std::string_view>{
                "123456", "08000", "SAT em Opera\xe7\xe3o", "0000", ""}));
  EXPECT_EQ(DivideCampos("||").size(), 3u);
}

struct CasoLayout {
  // Family of the command that was sent, which need not agree with the code in the reply: the 9999
  // cases use 10 and 6.
  int familia;
  std::string resposta;
  // Expected names at some positions; "campo1" ... when numbered.
  std::vector<std::pair<std::size_t, std::string>> nomes;
  // Total fields expected, checked before nomes is used as a set of indexes.
  std::size_t quantos;
};

// Length alone tells layouts of one family apart: in family 6, twelve fields are a completed sale,
// six a short reply, and seven match nothing. Positions here count from 0 but the fallback names
// count from 1, so index 6 is "campo7".
TEST(NomeiaCampos, PicksTheLayoutByFieldCount) {
  const CasoLayout casos[] = {
      CasoLayout{8,
                 "123456|08000|SAT em Opera\xe7\xe3o|0000|",
                 {{0, "numeroSessao"},
                  {1, "EEEEE"},
                  {2, "mensagem"},
                  {3, "cod"},
                  {4, "mensagemSEFAZ"}},
                 5},
      CasoLayout{10,
                 Campos(28, "10000"),
                 {{5, "NSERIE"}, {13, "STATUS_LAN"}, {27, "ESTADO_OPERACAO"}},
                 28},
      // A status reply closed by a '|' has 29 fields: no layout, numbered.
      CasoLayout{
          10, Campos(28, "10000") + "|", {{0, "campo1"}, {28, "campo29"}}, 29},
      CasoLayout{10, Campos(5, "10001"), {{4, "mensagemSEFAZ"}}, 5},
      CasoLayout{6,
                 Campos(12, "06000"),
                 {{2, "CCCC"},
                  {6, "arquivoCFeSAT"},
                  {8, "chaveConsulta"},
                  {11, "assinaturaQRCODE"}},
                 12},
      CasoLayout{6,
                 "000042|06001|0000|C\xf3"
                 "digo inv\xe1lido|0000|",
                 {{2, "CCCC"}, {3, "mensagem"}, {5, "mensagemSEFAZ"}},
                 6},
      // The sale in the old layout: six fields and the Base64 alone.
      CasoLayout{6, Campos(7, "06000"), {{6, "campo7"}}, 7},
      CasoLayout{7, Campos(12, "07000"), {{6, "arquivoCFeSAT"}}, 12},
      CasoLayout{4, Campos(6, "04000"), {{5, "CSR"}}, 6},
      CasoLayout{4, Campos(5, "04001"), {{2, "mensagem"}}, 5},
      CasoLayout{13, Campos(6, "13000"), {{2, "CCCC"}}, 6},
      CasoLayout{15, Campos(6, "15000"), {{5, "arquivoLog"}}, 6},
      CasoLayout{9,
                 Campos(9, "09000"),
                 {{5, "arquivoCFeBase64"}, {7, "numDocFiscal"}},
                 9},
      CasoLayout{18, Campos(5, "18000"), {{4, "mensagemSEFAZ"}}, 5},
      // The library's error reply, whatever the command.
      CasoLayout{10,
                 "000007|9999|Timeout na comunica\xe7\xe3o com o "
                 "equipamento.",
                 {{0, "numeroSessao"}, {1, "EEEEE"}, {2, "mensagem"}},
                 3},
      CasoLayout{6,
                 "000007|9999|Erro ao tentar abrir a porta de "
                 "comunicacao!!",
                 {{1, "EEEEE"}},
                 3},
      // Three fields with a device code are no error reply.
      CasoLayout{8, "000007|08000|x", {{1, "campo2"}}, 3},
      CasoLayout{8, "", {{0, "campo1"}}, 1},
  };
  for (const CasoLayout& c : casos) {
    SCOPED_TRACE(c.resposta);
    const std::vector<Campo> campos =
        NomeiaCampos(c.resposta, LayoutsDaFamilia(c.familia));
    // Has to be fatal: the loops below index campos by position and would run past its end if it
    // were short.
    ASSERT_EQ(campos.size(), c.quantos);
    for (const auto& [i, nome] : c.nomes) EXPECT_EQ(campos[i].nome, nome) << i;
    // The values pass unchanged, the empty last field included.
    const std::vector<std::string_view> valores = DivideCampos(c.resposta);
    for (std::size_t i = 0; i < campos.size(); ++i)
      EXPECT_EQ(campos[i].valor, valores[i]);
  }
}

// The code inside the stored reply decides, not the command that fetched it: "06000" with twelve
// fields has arquivoCFeSAT at index 6 although the asking family is 11.
TEST(RespostaArmazenada, TakesTheLayoutOfTheStoredReplysFamily) {
  const struct {
    std::string resposta;
    // Family of the asking command, 11 or 19, whose own short replies such as 11003 must still be
    // named.
    int familiaPropria;
    std::size_t indice;
    std::string nome;
  } casos[] = {
      {Campos(12, "06000"), 11, 6, "arquivoCFeSAT"},
      {Campos(6, "06010"), 19, 2, "CCCC"},
      {Campos(12, "07000"), 19, 11, "assinaturaQRCODE"},
      {Campos(28, "10000"), 11, 5, "NSERIE"},
      {Campos(5, "08000"), 11, 4, "mensagemSEFAZ"},
      {"000042|11003|Sess\xe3o n\xe3o existe|0000|", 11, 2, "mensagem"},
      {"000042|19003|N\xe3o existe sess\xe3o fiscal|0000|", 19, 4,
       "mensagemSEFAZ"},
      // A code of no family, or no code at all: numbered.
      {Campos(5, "99999"), 11, 1, "campo2"},
      {"texto sem campos", 11, 0, "campo1"},
      {"000007|9999|Erro", 11, 1, "EEEEE"},
  };
  for (const auto& c : casos) {
    const std::vector<Campo> campos = NomeiaCampos(
        c.resposta, LayoutsDaRespostaArmazenada(c.resposta, c.familiaPropria));
    // Strictly greater, since indice counts from 0 and is read on the next line.
    ASSERT_GT(campos.size(), c.indice) << c.resposta;
    EXPECT_EQ(campos[c.indice].nome, c.nome) << c.resposta;
  }
}

// The code must be the second field and have five digits. 9999 has four, "0600a" ends in a letter
// and "06000" alone has no second field, so each gives 0, which is no family.
TEST(FamiliaDaResposta, IsTheResultCodesFirstTwoDigits) {
  EXPECT_EQ(FamiliaDaResposta("1|06000|x"), 6);
  EXPECT_EQ(FamiliaDaResposta("1|19003|x|0000|"), 19);
  EXPECT_EQ(FamiliaDaResposta("1|9999|x"), 0);
  EXPECT_EQ(FamiliaDaResposta("1|0600a|x"), 0);
  EXPECT_EQ(FamiliaDaResposta("06000"), 0);
}

TEST(Layouts, EveryFamilyNamesEachFieldOnce) {
  for (int familia = 4; familia <= 19; ++familia) {
    for (const Layout& l : LayoutsDaFamilia(familia)) {
      // Sorted in a copy: adjacent_find sees only neighbouring duplicates, while l must keep its
      // order for the position checks below.
      std::vector<std::string> nomes(l.begin(), l.end());
      std::sort(nomes.begin(), nomes.end());
      EXPECT_EQ(std::adjacent_find(nomes.begin(), nomes.end()), nomes.end())
          << familia;
      EXPECT_EQ(l[0], "numeroSessao");
      EXPECT_EQ(l[1], "EEEEE");
    }
  }
  // The numbers just outside the tested range, and 0 for an unknown code, give no layouts rather
  // than an error.
  EXPECT_TRUE(LayoutsDaFamilia(0).empty());
  EXPECT_TRUE(LayoutsDaFamilia(20).empty());
}

}  // namespace
}  // namespace satctl
