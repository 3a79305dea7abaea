/*
 * Pins how device text in Latin-1 leaves the program: as UTF-8, as terminal output with controls
 * shown as visible escapes, and as the inside of a JSON string, without the surrounding quotes.
 */
#include "texto.h"

#include <gtest/gtest.h>

namespace satctl {
namespace {

TEST(Texto, Latin1BecomesUtf8) {
  EXPECT_EQ(Latin1ParaUtf8("SAT em Opera\xe7\xe3o"),
            "SAT em Opera\u00e7\u00e3o");
  EXPECT_EQ(Latin1ParaUtf8("\xff\x80 a"), "\u00ff\u0080 a");
  // The explicit length carries the NUL through; a plain literal would end at it.
  EXPECT_EQ(Latin1ParaUtf8(std::string_view("a\0b", 3)),
            std::string("a\0b", 3));
}

TEST(Texto, TheTerminalGetsNoControlCharacter) {
  const struct {
    // Some literals below are split because a hex escape swallows every hex digit after it: in
    // \xf3digo the d would join the number.
    std::string entrada, saida;
  } casos[] = {
      {"C\xf3"
       "digo",
       "C\u00f3digo"},
      {"\x1b[2J", "\\x1b[2J"},
      {"a\nb\tc\r", "a\\x0ab\\x09c\\x0d"},
      {"\x7f", "\\x7f"},
      // C1 controls: a terminal may take 0x9b for CSI.
      {"\x9b"
       "31m\x9f\xa0",
       "\\x9b31m\\x9f\u00a0"},
  };
  for (const auto& c : casos) EXPECT_EQ(TextoTerminal(c.entrada), c.saida);
}

TEST(Texto, JsonStringContents) {
  const struct {
    std::string entrada, saida;
  } casos[] = {
      {"Resposta com Sucesso", "Resposta com Sucesso"},
      {"aspas \" e \\ barra", "aspas \\\" e \\\\ barra"},
      {"Codigo: 08000.\nSAT", "Codigo: 08000.\\nSAT"},
      {"\b\f\r\t", "\\b\\f\\r\\t"},
      {"\x01\x1f\x7f\x85", "\\u0001\\u001f\\u007f\\u0085"},
      {"a\xe7\xe3o \xba/", "a\u00e7\u00e3o \u00ba/"},
      {"", ""},
  };
  for (const auto& c : casos) EXPECT_EQ(TextoJson(c.entrada), c.saida);
}

}  // namespace
}  // namespace satctl
