// --recusa: any command answers the code asked, in its own refusal layout
// as a host counts it, once, n times or always.
#include <gtest/gtest.h>

#include <tuple>

#include "sat_teste.h"

namespace satsim {
namespace {

using satsim_teste::Campos;
using satsim_teste::SatDeTeste;

struct CasoRecusa {
  std::string comando;
  std::string pedido;  // the request, with its session 000005
  std::string codigo;
  size_t campos;
  std::string mensagem;
};

void PrintTo(const CasoRecusa& c, std::ostream* os) { *os << c.comando; }

const std::string kVenda = [] {
  const auto b = satsim_teste::PedidoVenda("000005", "12345678",
                                           satsim_teste::VendaExemplo());
  return std::string(b.begin(), b.end());
}();

class Recusa : public testing::TestWithParam<CasoRecusa> {};

TEST_P(Recusa, CodigoPedidoNoLeiauteDoComando) {
  const CasoRecusa& c = GetParam();
  ConfiguracaoDispositivo config;
  config.recusas.push_back({c.comando, c.codigo, 1});
  SatDeTeste sat(config);
  const auto f = Campos(sat.Envia(c.pedido));
  ASSERT_EQ(f.size(), c.campos) << satsim_teste::Junta(f);
  EXPECT_EQ(f[0], "000005");
  EXPECT_EQ(f[1], c.codigo);
  if (c.campos == 6) {
    EXPECT_EQ(f[2], "0000");
    EXPECT_EQ(f[3], c.mensagem);
  } else {
    EXPECT_EQ(f[2], c.mensagem);
    EXPECT_EQ(f[3], "0000");
  }
  EXPECT_EQ(f.back(), "");
  // Once only: the same request is served the next time.
  EXPECT_NE(Campos(sat.Envia(c.pedido))[1], c.codigo);
}

const std::string kDesconhecido = "Erro desconhecido";

INSTANTIATE_TEST_SUITE_P(
    TodosOsComandos, Recusa,
    testing::Values(
        CasoRecusa{"AtivarSAT", "000005|AtivarSAT|1|x|08723218000186|35",
                   "04002", 5,
                   "SEFAZ n\xe3o reconhece este SAT (CNPJ inv\xe1lido)"},
        CasoRecusa{"ComunicarCertificadoICPBRASIL",
                   "000005|ComunicarCertificadoICPBRASIL|12345678|x", "05099",
                   5, kDesconhecido},
        CasoRecusa{"EnviarDadosVenda", kVenda, "06098", 6,
                   "SAT em processamento. Tente novamente."},
        CasoRecusa{"CancelarUltimaVenda",
                   "000005|CancelarUltimaVenda|12345678|CFe1|<x/>", "07003", 6,
                   "SAT bloqueado pelo contribuinte"},
        CasoRecusa{"ConsultarSAT", "000005|ConsultarSAT", "08099", 5,
                   kDesconhecido},
        CasoRecusa{"TesteFimAFim", "000005|TesteFimAFim|12345678|<x/>", "09002",
                   5, "SAT ainda n\xe3o ativado"},
        CasoRecusa{"ConsultarStatusOperacional",
                   "000005|ConsultarStatusOperacional|12345678", "10099", 5,
                   kDesconhecido},
        CasoRecusa{"ConsultarNumeroSessao",
                   "000005|ConsultarNumeroSessao|12345678|1", "11002", 5,
                   "SAT ainda n\xe3o ativado"},
        CasoRecusa{"ConfigurarInterfaceDeRede",
                   "000005|ConfigurarInterfaceDeRede|12345678|<config/>",
                   "12001", 5,
                   "C\xf3"
                   "digo de ativa\xe7\xe3o inv\xe1lido"},
        CasoRecusa{"AssociarAssinatura",
                   "000005|AssociarAssinatura|12345678|1|2", "13003", 5,
                   "Assinatura fora do padr\xe3o informado"},
        CasoRecusa{"AtualizarSoftwareSAT",
                   "000005|AtualizarSoftwareSAT|12345678", "14099", 5,
                   kDesconhecido},
        CasoRecusa{"ExtrairLogs", "000005|ExtrairLogs|12345678", "15099", 5,
                   kDesconhecido},
        CasoRecusa{"BloquearSAT", "000005|BloquearSAT|12345678", "16002", 5,
                   "Equipamento SAT j\xe1 est\xe1 bloqueado"},
        CasoRecusa{"DesbloquearSAT", "000005|DesbloquearSAT|12345678", "17099",
                   5, kDesconhecido},
        CasoRecusa{"TrocarCodigoDeAtivacaoSAT",
                   "000005|TrocarCodigoDeAtivacaoSAT|12345678|1|a|a", "18002",
                   5,
                   "C\xf3"
                   "digo de ativa\xe7\xe3o de emerg\xea"
                   "ncia incorreto"},
        CasoRecusa{"ConsultarUltimaSessaoFiscal",
                   "000005|ConsultarUltimaSessaoFiscal|12345678", "19099", 5,
                   kDesconhecido}),
    [](const auto& i) { return i.param.comando; });

// The "in processing" codes carry the device's text.
TEST(Recusa, EmProcessamento) {
  for (const auto& [comando, codigo, pedido] :
       {std::tuple{"ConsultarSAT", "08098", "000001|ConsultarSAT"},
        std::tuple{"ConsultarStatusOperacional", "10098",
                   "000001|ConsultarStatusOperacional|12345678"}}) {
    ConfiguracaoDispositivo config;
    config.recusas.push_back({comando, codigo, 0});
    SatDeTeste sat(config);
    EXPECT_EQ(sat.Envia(pedido), "000001|" + std::string(codigo) +
                                     "|SAT em processamento. Tente novamente."
                                     "|0000|");
  }
}

TEST(Recusa, NVezesOuSempre) {
  ConfiguracaoDispositivo config;
  config.recusas.push_back({"ConsultarSAT", "08099", 2});
  config.recusas.push_back({"ConsultarStatusOperacional", "10099", 0});
  SatDeTeste sat(config);
  for (const char* esperado : {"08099", "08099", "08000", "08000"})
    EXPECT_EQ(sat.Campos("000001|ConsultarSAT")[1], esperado);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(sat.Campos("000002|ConsultarStatusOperacional|12345678")[1],
              "10099");
  // The other commands go on as usual.
  EXPECT_EQ(sat.Vende("000003")[1], "06000");
}

}  // namespace
}  // namespace satsim
