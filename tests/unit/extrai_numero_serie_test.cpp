// Taking the serial number out of a status reply.
#include "portmap/extrai_numero_serie.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Checks ExtraiNumeroSerie on replies held in memory. One table runs a parameterized test per
// reply text, while the plain tests look at what a call leaves behind: the '\0' bytes written over
// separators, and the position from which a later call with a null pointer resumes. Since the
// function edits its argument, the tests pass writable arrays.
struct CasoExtracao {
  const char* resposta;
  std::optional<std::string> serie;
};

// gtest picks this overload when it prints a parameter; without it a failure would show the raw
// bytes of the struct. PrintToString also escapes the tab used in one reply.
void PrintTo(const CasoExtracao& caso, std::ostream* saida) {
  *saida << testing::PrintToString(std::string(caso.resposta));
}

class ExtraiNumeroSerieCaso : public testing::TestWithParam<CasoExtracao> {};

TEST_P(ExtraiNumeroSerieCaso, SextoCampoQuandoOCodigoEmMilhares) {
  std::string texto = GetParam().resposta;
  std::vector<char> bytes(texto.begin(), texto.end());
  // The iterator range of a std::string leaves out its terminator, so it is added by hand.
  bytes.push_back('\0');
  const char* serie = ExtraiNumeroSerie(bytes.data());
  if (GetParam().serie) {
    // Asserts rather than expects, because a null pointer must not reach the std::string
    // constructor below.
    ASSERT_NE(serie, nullptr);
    EXPECT_EQ(std::string(serie), *GetParam().serie);
  } else {
    EXPECT_EQ(serie, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ExtraiNumeroSerieCaso,
    testing::Values(
        CasoExtracao{"000001|10000|ok|0000|ok|900004019|DHCP|", "900004019"},
        // Only the field count and the code matter.
        CasoExtracao{"a|1000|b|c|d|S|", "S"},
        CasoExtracao{"a|1000|b|c|d||e|", ""},
        // Text after the last '|' is no field.
        CasoExtracao{"a|1000|b|c|d|S", std::nullopt},
        CasoExtracao{"a|1000|b|c|d", std::nullopt},
        CasoExtracao{"", std::nullopt},
        // The code is read as a C integer: blanks, a sign, then digits.
        CasoExtracao{"a|10001|b|c|d|S|", std::nullopt},
        CasoExtracao{"a|9999|Timeout|", std::nullopt},
        CasoExtracao{"a|9999|b|c|d|S|", std::nullopt},
        CasoExtracao{"a| \t+2000|b|c|d|S|", "S"},
        CasoExtracao{"a|-3000|b|c|d|S|", "S"},
        CasoExtracao{"a|06000abc|b|c|d|S|", "S"},
        CasoExtracao{"a|6001000|b|c|d|S|", "S"},
        CasoExtracao{"a|1000000000000000000000000|b|c|d|S|", "S"},
        CasoExtracao{"a|1000000000000000000000001|b|c|d|S|", std::nullopt},
        // No digits reads as 0, a multiple of 1000.
        CasoExtracao{"a||b|c|d|S|", "S"}, CasoExtracao{"a|abc|b|c|d|S|", "S"},
        CasoExtracao{"a|x1000|b|c|d|S|", "S"},
        CasoExtracao{"a|1 000|b|c|d|S|", std::nullopt}));

TEST(ExtraiNumeroSerie, CortaOTextoAteOCampoDevolvido) {
  char texto[] = "000001|10000|ok|0000|ok|900|DHCP|x";
  const char* serie = ExtraiNumeroSerie(texto);
  // The five fields before the serial take 7, 6, 3, 5 and 3 characters with their separators,
  // which puts it at offset 24.
  ASSERT_EQ(serie, texto + 24);
  // Compared with an explicit length, since the text now holds zeros. The '|' after DHCP is still
  // there: cutting stops at the returned field.
  EXPECT_EQ(std::string(texto, sizeof texto - 1),
            std::string("000001\00010000\000ok\0000000\000ok\000900\000DHCP|x",
                        sizeof texto - 1));
}

TEST(ExtraiNumeroSerie, SemTextoContinuaDeOndeParou) {
  char texto[] = "0|1000|a|b|c|S1|1|2000|a|b|c|S2|2|9999|";
  ASSERT_NE(ExtraiNumeroSerie(texto), nullptr);
  const char* segunda = ExtraiNumeroSerie(nullptr);
  ASSERT_NE(segunda, nullptr);
  EXPECT_STREQ(segunda, "S2");
  // Only "2|9999|" is left at this point: too few fields, and a code that is no multiple of 1000.
  EXPECT_EQ(ExtraiNumeroSerie(nullptr), nullptr);
}

}  // namespace
