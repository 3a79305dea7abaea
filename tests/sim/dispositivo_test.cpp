// The device's replies to the query commands and to what it does not serve.
#include "sim/dispositivo.h"

#include <gtest/gtest.h>

#include "apoio.h"

namespace satsim {
namespace {

using satsim_teste::Campos;
using satsim_teste::ParaBytes;
using satsim_teste::ParaTexto;

// Carries the request and the reply between text and the bytes the device works with, so the cases
// can be written as plain strings.
std::string Responde(Dispositivo& d, std::string_view pedido) {
  return ParaTexto(d.Responde(ParaBytes(pedido)));
}

class Sessao : public testing::TestWithParam<std::string> {};

// The session number is echoed as text and not checked: a negative one, one of seven digits and
// all zeros come back unchanged.
TEST_P(Sessao, ConsultarSatEcoaOPrimeiroCampo) {
  Dispositivo d{ConfiguracaoDispositivo{}};
  EXPECT_EQ(Responde(d, GetParam() + "|ConsultarSAT"),
            GetParam() + "|08000|SAT em Opera\xe7\xe3o|0000|");
}

INSTANTIATE_TEST_SUITE_P(Numeros, Sessao,
                         testing::Values("000001", "-00005", "1234567",
                                         "000000"));

TEST(ConsultarStatusOperacional, SerieNoSextoCampoEOsDemaisFechados) {
  ConfiguracaoDispositivo c;
  c.numeroSerie = "123456789";
  // The request below has to carry this same code, or the reply would be the short 10001 one.
  c.codigoAtivacao = "abc";
  // A fixed clock keeps the run repeatable. Only the length of the date-time is checked further
  // down.
  c.relogio = [] { return satsim::Instante{1715000000}; };
  Dispositivo d{c};
  const std::string r = Responde(d, "000042|ConsultarStatusOperacional|abc");
  const auto f = Campos(r);
  ASSERT_EQ(f.size(), 28u) << r;
  EXPECT_EQ(f[0], "000042");
  EXPECT_EQ(f[1], "10000");
  EXPECT_EQ(f[2], "Resposta com sucesso");
  EXPECT_EQ(f[5], "123456789");
  EXPECT_EQ(f[6], "DHCP");
  EXPECT_EQ(f[17].size(), 14u);  // current date-time
  EXPECT_EQ(f[25].size(), 8u);   // certificate dates
  EXPECT_EQ(f[26].size(), 8u);
  EXPECT_EQ(f[27], "0");  // unblocked
}

// A device not yet activated reports 0 just like an active one, so this field tells blocked from
// unblocked and nothing more.
TEST(ConsultarStatusOperacional, EstadoDeOperacaoSegueOEstado) {
  for (const auto& [estado, esperado] :
       {std::pair{EstadoDispositivo::ativo, "0"},
        std::pair{EstadoDispositivo::bloqueado, "2"},
        std::pair{EstadoDispositivo::naoAtivado, "0"}}) {
    ConfiguracaoDispositivo c;
    c.estado = estado;
    Dispositivo d{c};
    const auto f =
        Campos(Responde(d, "000001|ConsultarStatusOperacional|12345678"));
    ASSERT_EQ(f.size(), 28u);
    EXPECT_EQ(f[27], esperado);
  }
}

TEST(ConsultarStatusOperacional, CodigoErradoDa10001) {
  Dispositivo d{ConfiguracaoDispositivo{}};
  // A wrong code, an empty one and a missing field are all answered alike.
  for (const char* pedido : {"000003|ConsultarStatusOperacional|87654321",
                             "000003|ConsultarStatusOperacional|",
                             "000003|ConsultarStatusOperacional"})
    EXPECT_EQ(Responde(d, pedido),
              "000003|10001|C\xf3"
              "digo de ativa\xe7\xe3o inv\xe1lido|0000|")
        << pedido;
}

struct CasoInvalido {
  std::string pedido;
  std::string esperado;
};

void PrintTo(const CasoInvalido& c, std::ostream* os) { *os << c.pedido; }

class ComandoInvalido : public testing::TestWithParam<CasoInvalido> {};

TEST_P(ComandoInvalido, RespondeNoEstiloDoSat) {
  Dispositivo d{ConfiguracaoDispositivo{}};
  EXPECT_EQ(Responde(d, GetParam().pedido), GetParam().esperado);
}

// An unknown name gives 99999, while the name lacking its final SAT still gets the 18 of its
// family, as 18099. Names are case-sensitive. A request with no bar is echoed whole as the first
// field, and an empty request gives an empty first field.
INSTANTIATE_TEST_SUITE_P(
    Pedidos, ComandoInvalido,
    testing::Values(CasoInvalido{"000001|Inexistente|x",
                                 "000001|99999|Comando inv\xe1lido|0000|"},
                    CasoInvalido{"000002|TrocarCodigoDeAtivacao|1",
                                 "000002|18099|Comando inv\xe1lido|0000|"},
                    CasoInvalido{"000003|consultarsat",
                                 "000003|99999|Comando inv\xe1lido|0000|"},
                    CasoInvalido{"sem barra",
                                 "sem barra|99999|Comando inv\xe1lido|0000|"},
                    CasoInvalido{"", "|99999|Comando inv\xe1lido|0000|"}));

TEST(Dispositivo, BytesQuaisquerNaoDerrubam) {
  Dispositivo d{ConfiguracaoDispositivo{}};
  const std::vector<uint8_t> binario = {0, 0xFF, '|', 0x80, '|', 0, '|'};
  const std::string r = ParaTexto(d.Responde(binario));
  // The first field is the bytes 0 and 0xFF, so the reply starts with the NUL. The count
  // constructor is needed because a "\0" literal would convert to an empty string.
  EXPECT_EQ(r.substr(0, 1), std::string(1, '\0'));
  EXPECT_NE(r.find("|99999|"), std::string::npos);
}

// The family is the two digits that open a command's reply codes, such as 06 in 06000. An unknown
// name gives an empty string.
TEST(FamiliaComando, NomesDoSat) {
  EXPECT_EQ(FamiliaComando("EnviarDadosVenda"), "06");
  EXPECT_EQ(FamiliaComando("CancelarUltimaVenda"), "07");
  EXPECT_EQ(FamiliaComando("TrocarCodigoDeAtivacaoSAT"), "18");
  EXPECT_EQ(FamiliaComando("Outro"), "");
}

}  // namespace
}  // namespace satsim
