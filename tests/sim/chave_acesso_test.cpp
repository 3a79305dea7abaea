// The access key and its modulo-11 check digit.
#include "sim/documentos/chave_acesso.h"

#include <gtest/gtest.h>

namespace satsim {
namespace {

// 43 zeros with digit d at position p counted from the right (1-based).
std::string ComDigito(int p, char d) {
  std::string s(43, '0');
  // Position 1 lands on s[42], the last character, and position 43 on s[0]. p must stay within 1
  // to 43.
  s[43 - p] = d;
  return s;
}

struct CasoDigito {
  std::string digitos;
  int esperado;
};

void PrintTo(const CasoDigito& c, std::ostream* os) {
  *os << c.digitos << " -> " << c.esperado;
}

class DigitoVerificador : public testing::TestWithParam<CasoDigito> {};

TEST_P(DigitoVerificador, Modulo11) {
  EXPECT_EQ(DigitoVerificadorChave(GetParam().digitos), GetParam().esperado);
}

// Digit 5 at position 1 weighs 5 * 2 = 10, and 11 - 10 gives 1. With digit 6 the sum 12 leaves 1,
// and 11 - 1 = 10 does not fit in one digit, so remainders 0 and 1 both give 0.
INSTANTIATE_TEST_SUITE_P(
    Casos, DigitoVerificador,
    testing::Values(
        CasoDigito{ComDigito(1, '1'), 9},     // sum 2
        CasoDigito{ComDigito(1, '5'), 1},     // sum 10
        CasoDigito{ComDigito(1, '6'), 0},     // sum 12, remainder 1
        CasoDigito{ComDigito(8, '1'), 2},     // weight 9
        CasoDigito{ComDigito(9, '1'), 9},     // the weights start again at 2
        CasoDigito{std::string(43, '0'), 0},  // remainder 0
        // Weights 2..9 over 1..8 and 2..3 over 9..10 sum to 49: 11 - 5.
        CasoDigito{std::string(33, '0') + "1111111111", 6}));

TEST(ChaveAcesso, CamposNasPosicoes) {
  ComposicaoChave c;
  c.codigoUf = 35;
  c.anoMes = 2405;
  // The punctuation must be dropped: the key holds just the 14 digits.
  c.cnpj = "08.723.218/0001-86";
  c.numeroSerie = "900004019";
  c.numeroCFe = 42;
  c.codigoNumerico = 123456;
  const std::string chave = MontaChaveAcesso(c);
  ASSERT_EQ(chave.size(), 44u);
  EXPECT_EQ(chave.substr(0, 43),
            "35"
            "2405"
            "08723218000186"
            "59"
            "900004019"
            "000042"
            "123456");
  EXPECT_EQ(chave[43] - '0', DigitoVerificadorChave(chave.substr(0, 43)));
  EXPECT_TRUE(ChaveAcessoValida(chave));
}

// codigoUf is left unset here, so the leading 35 comes from its default. Short numbers gain zeros
// on the left (101 becomes 0101), and long ones lose their leading digits (1234567 becomes
// 234567).
TEST(ChaveAcesso, CampoCurtoCompletaECampoLongoGuardaADireita) {
  ComposicaoChave c;
  c.anoMes = 101;
  c.cnpj = "123";
  c.numeroSerie = "12345678901";
  c.numeroCFe = 1234567;
  c.codigoNumerico = 7;
  EXPECT_EQ(MontaChaveAcesso(c).substr(0, 43),
            "35"
            "0101"
            "00000000000123"
            "59"
            "345678901"
            "234567"
            "000007");
}

TEST(ChaveAcesso, ValidacaoRecusaDigitoTrocado) {
  std::string chave = MontaChaveAcesso(ComposicaoChave{});
  ASSERT_TRUE(ChaveAcessoValida(chave));
  // 9 wraps to 0 so that the changed character is still a digit and the refusal can only come from
  // the check digit.
  chave[43] = chave[43] == '9' ? '0' : static_cast<char>(chave[43] + 1);
  EXPECT_FALSE(ChaveAcessoValida(chave));
  EXPECT_FALSE(ChaveAcessoValida(chave.substr(0, 43)));
}

}  // namespace
}  // namespace satsim
