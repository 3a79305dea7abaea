/*
 * Checks how a result is shown as aligned names, as JSON and as raw bytes. Most cases split a
 * reply into named fields with NomeiaCampos, add the library's status and compare the whole text.
 * Device text comes in as Latin-1 and leaves the first two formats as UTF-8, while the raw format
 * keeps the bytes. Port maps take a separate path, through LeMapaPortas.
 */
#include "formatacao.h"

#include <gtest/gtest.h>

namespace satctl {
namespace {

// A successful reply with its status filled in, used as the starting point of several tests. The
// final '|' yields a fifth, empty field, which must still be shown.
Resultado Consulta() {
  Resultado r;
  r.bruto = "000042|08000|SAT em Opera\xe7\xe3o|0000|";
  r.campos = NomeiaCampos(r.bruto, LayoutsDaFamilia(8));
  r.temStatus = true;
  r.codigoErro = 0;
  r.mensagemErro = "Codigo: 08000.\nSAT em Opera\xe7\xe3o";
  return r;
}

// The longest name sets the column: mensagemSEFAZ has 13 letters, and with the colon and a space
// values start at column 15. The second line of mensagemErro is indented by the same 15 spaces. An
// empty value leaves no space after its colon.
TEST(Formatacao, NamesAlignedThenTheStatusWithItsLinesBelowEachOther) {
  EXPECT_EQ(FormataNomes(Consulta()),
            "numeroSessao:  000042\n"
            "EEEEE:         08000\n"
            "mensagem:      SAT em Opera\u00e7\u00e3o\n"
            "cod:           0000\n"
            "mensagemSEFAZ:\n"
            "\n"
            "CodigoErro:    0\n"
            "mensagemErro:  Codigo: 08000.\n"
            "               SAT em Opera\u00e7\u00e3o\n");
}

TEST(Formatacao, TransportFailureByTheErrorReplysNames) {
  Resultado r;
  r.bruto = "000007|9999|Timeout na comunica\xe7\xe3o com o equipamento.";
  // Family 10 layouts are passed, but a three-field 9999 reply takes the error reply's names. The
  // longest name now has 12 letters, so the column narrows to 14.
  r.campos = NomeiaCampos(r.bruto, LayoutsDaFamilia(10));
  r.temStatus = true;
  r.codigoErro = 32768;
  r.mensagemErro = "Timeout na comunica\xe7\xe3o com o equipamento.";
  EXPECT_EQ(FormataNomes(r),
            "numeroSessao: 000007\n"
            "EEEEE:        9999\n"
            "mensagem:     Timeout na comunica\u00e7\u00e3o com o "
            "equipamento.\n"
            "\n"
            "CodigoErro:   32768\n"
            "mensagemErro: Timeout na comunica\u00e7\u00e3o com o "
            "equipamento.\n");
  EXPECT_EQ(FormataJson(r),
            "{\"numeroSessao\":\"000007\",\"EEEEE\":\"9999\",\"mensagem\":"
            "\"Timeout na comunica\u00e7\u00e3o com o equipamento.\","
            "\"CodigoErro\":32768,\"mensagemErro\":\"Timeout na "
            "comunica\u00e7\u00e3o com o equipamento.\"}\n");
}

TEST(Formatacao, TheOperationStateByName) {
  const struct {
    std::string estado, mostrado;
  } casos[] = {
      {"0", "0 (desbloqueado)"},
      {"2", "2 (bloqueado pelo contribuinte)"},
      {"4", "4 (bloqueado para desbloqueio pela SEFAZ)"},
      // A state the layout does not name stays as it came.
      {"7", "7"},
      {"12", "12"},
  };
  for (const auto& c : casos) {
    Resultado r;
    // temStatus is not set here, so neither the blank line nor the status fields follow.
    r.campos = {{"ESTADO_OPERACAO", c.estado}};
    EXPECT_EQ(FormataNomes(r), "ESTADO_OPERACAO: " + c.mostrado + "\n");
    // JSON keeps the number alone, for scripts.
    EXPECT_EQ(FormataJson(r), "{\"ESTADO_OPERACAO\":\"" + c.estado + "\"}\n");
  }
}

TEST(Formatacao, UsageErrorAsAJsonObject) {
  EXPECT_EQ(FormataErroJson("uso: satctl \"venda\" ARQUIVO\\\n", 2),
            "{\"erro\":\"uso: satctl \\\"venda\\\" ARQUIVO\\\\\\u000a\","
            "\"saida\":2}\n");
  // The message is already UTF-8 and passes unchanged, unlike device text, which is converted.
  EXPECT_EQ(FormataErroJson("n\u00e3o combinam", 2),
            "{\"erro\":\"n\u00e3o combinam\",\"saida\":2}\n");
}

TEST(Formatacao, EmptyMessageAndTrailingLineFeed) {
  Resultado r = Consulta();
  r.mensagemErro = "";
  EXPECT_TRUE(FormataNomes(r).ends_with("CodigoErro:    0\nmensagemErro:\n"));
  // The line feed at the end must not produce a further, indented empty line.
  r.mensagemErro = "Codigo: 15000.\nTransfer\xeancia completa\n";
  EXPECT_TRUE(FormataNomes(r).ends_with(
      "mensagemErro:  Codigo: 15000.\n"
      "               Transfer\u00eancia completa\n"));
}

TEST(Formatacao, JsonIsOneObjectOfTheFieldsAndTheStatus) {
  EXPECT_EQ(FormataJson(Consulta()),
            "{\"numeroSessao\":\"000042\",\"EEEEE\":\"08000\",\"mensagem\":"
            "\"SAT em Opera\u00e7\u00e3o\",\"cod\":\"0000\",\"mensagemSEFAZ\":"
            "\"\",\"CodigoErro\":0,\"mensagemErro\":\"Codigo: 08000.\\nSAT em "
            "Opera\u00e7\u00e3o\"}\n");
  Resultado n;
  // The third member set to true makes the value a bare JSON number; the fields of a reply stay
  // strings, which keeps leading zeros such as those of 000042.
  n.campos = {{"numeroSessao", "18508", true}};
  EXPECT_EQ(FormataJson(n), "{\"numeroSessao\":18508}\n");
}

TEST(Formatacao, ControlBytesInADeviceFieldAreEscapedOrQuoted) {
  Resultado r;
  r.bruto = "1|2|\x1b]0;x\x07\"";
  r.campos = NomeiaCampos(r.bruto, LayoutsDaFamilia(8));
  EXPECT_EQ(FormataNomes(r),
            "campo1: 1\ncampo2: 2\ncampo3: \\x1b]0;x\\x07\"\n");
  EXPECT_EQ(FormataJson(r),
            "{\"campo1\":\"1\",\"campo2\":\"2\",\"campo3\":"
            "\"\\u001b]0;x\\u0007\\\"\"}\n");
}

TEST(Formatacao, BrutoIsTheReplysBytesAsTheyCame) {
  // No conversion takes place and no line feed is added at the end.
  EXPECT_EQ(FormataBruto(Consulta()),
            "000042|08000|SAT em Opera\xe7\xe3o|0000|");
  EXPECT_EQ(Formata(Consulta(), Formato::bruto), FormataBruto(Consulta()));
}

TEST(Formatacao, PortMapAsATableAndAsJson) {
  Resultado r;
  // ehMapa makes both formats show mapa instead of the fields. The first column is numeroSerie's
  // 11 letters plus two spaces, so "12" is followed by 11 spaces.
  r.ehMapa = true;
  r.bruto = "900004019:COM3;12:ttyACM0;";
  r.mapa = LeMapaPortas(r.bruto);
  EXPECT_EQ(FormataNomes(r),
            "numeroSerie  porta\n"
            "900004019    COM3\n"
            "12           ttyACM0\n");
  EXPECT_EQ(FormataJson(r),
            "{\"portas\":[{\"numeroSerie\":\"900004019\",\"porta\":\"COM3\"},"
            "{\"numeroSerie\":\"12\",\"porta\":\"ttyACM0\"}]}\n");
  // An empty map still gives the heading and an empty array, so the output keeps its form.
  r.mapa.clear();
  EXPECT_EQ(FormataNomes(r), "numeroSerie  porta\n");
  EXPECT_EQ(FormataJson(r), "{\"portas\":[]}\n");
}

// Entries end in ';' and split at ':'. An empty piece between two ';' is dropped, a piece without
// ':' keeps an empty port, and a last piece without its ';' is kept as it stands, so "2:CO" gives
// port "CO".
TEST(MapaPortas, EntriesAsTheLibraryWritesThem) {
  const struct {
    std::string bloco;
    std::vector<std::pair<std::string, std::string>> entradas;
  } casos[] = {
      {"", {}},
      {"900004019:COM3;", {{"900004019", "COM3"}}},
      {"1:COM3;2:COM10;", {{"1", "COM3"}, {"2", "COM10"}}},
      // A block cut at its size, and a piece without ':'.
      {"1:COM3;2:CO", {{"1", "COM3"}, {"2", "CO"}}},
      {"1:COM3;;semporta;", {{"1", "COM3"}, {"semporta", ""}}},
  };
  for (const auto& c : casos) {
    const std::vector<EntradaMapa> e = LeMapaPortas(c.bloco);
    // ASSERT, because the loop below uses one index for both lists.
    ASSERT_EQ(e.size(), c.entradas.size()) << c.bloco;
    for (std::size_t i = 0; i < e.size(); ++i) {
      EXPECT_EQ(e[i].numeroSerie, c.entradas[i].first);
      EXPECT_EQ(e[i].porta, c.entradas[i].second);
    }
  }
}

}  // namespace
}  // namespace satctl
