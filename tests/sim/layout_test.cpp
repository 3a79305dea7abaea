// Every reply the device gives, counted as a host counts it: the text the
// library hands over, split on '|', against the published layout.
#include <gtest/gtest.h>

#include <functional>

#include "apoio.h"
#include "sim/dispositivo.h"

namespace satsim {
namespace {

using satsim_teste::Bytes;
using satsim_teste::Campos;
using satsim_teste::ParaBytes;
using satsim_teste::PedidoVenda;
using satsim_teste::VendaExemplo;

constexpr std::time_t kInstante = 1715000000;

struct CasoLayout {
  std::string nome;
  EstadoDispositivo estado;
  std::vector<Bytes> antes;  // answered first, in order
  Bytes pedido;
  size_t campos;
  std::string resultado;  // field 2
};

void PrintTo(const CasoLayout& c, std::ostream* os) { *os << c.nome; }

Bytes Pedido(std::string_view texto) { return ParaBytes(texto); }

class Layout : public testing::TestWithParam<CasoLayout> {};

TEST_P(Layout, CamposComoOHostConta) {
  const CasoLayout& c = GetParam();
  ConfiguracaoDispositivo config;
  config.estado = c.estado;
  config.relogio = [] { return kInstante; };
  config.semente = 3;
  Dispositivo d{config};
  for (const Bytes& p : c.antes) d.Responde(p);
  const std::string comando = Campos(
      std::string(c.pedido.begin(),
                  std::find(c.pedido.begin(), c.pedido.end(), uint8_t{0})))[1];
  const std::string texto =
      satsim_teste::TextoDoHost(comando, d.Responde(c.pedido));
  const auto f = Campos(texto);
  EXPECT_EQ(f.size(), c.campos) << texto.substr(0, 300);
  ASSERT_GE(f.size(), 2u);
  EXPECT_EQ(f[0], "000009");
  EXPECT_EQ(f[1], c.resultado);
}

const Bytes kVenda = PedidoVenda("000009", "12345678", VendaExemplo());

INSTANTIATE_TEST_SUITE_P(
    Respostas, Layout,
    testing::Values(
        CasoLayout{"ConsultarSAT",
                   EstadoDispositivo::ativo,
                   {},
                   Pedido("000009|ConsultarSAT"),
                   5,
                   "08000"},
        CasoLayout{"Status",
                   EstadoDispositivo::ativo,
                   {},
                   Pedido("000009|ConsultarStatusOperacional|12345678"),
                   28,
                   "10000"},
        CasoLayout{"StatusDepoisDaVenda",
                   EstadoDispositivo::ativo,
                   {PedidoVenda("000001", "12345678", VendaExemplo())},
                   Pedido("000009|ConsultarStatusOperacional|12345678"),
                   28,
                   "10000"},
        CasoLayout{"StatusCodigoErrado",
                   EstadoDispositivo::ativo,
                   {},
                   Pedido("000009|ConsultarStatusOperacional|errado"),
                   5,
                   "10001"},
        CasoLayout{"Venda", EstadoDispositivo::ativo, {}, kVenda, 12, "06000"},
        CasoLayout{"VendaCodigoErrado",
                   EstadoDispositivo::ativo,
                   {},
                   PedidoVenda("000009", "errado", VendaExemplo()),
                   6,
                   "06001"},
        CasoLayout{"VendaNaoAtivado",
                   EstadoDispositivo::naoAtivado,
                   {},
                   kVenda,
                   6,
                   "06002"},
        CasoLayout{"VendaBloqueado",
                   EstadoDispositivo::bloqueado,
                   {},
                   kVenda,
                   6,
                   "06006"},
        CasoLayout{"VendaIlegivel",
                   EstadoDispositivo::ativo,
                   {},
                   PedidoVenda("000009", "12345678", "nada"),
                   6,
                   "06010"},
        CasoLayout{"ComandoDesconhecido",
                   EstadoDispositivo::ativo,
                   {},
                   Pedido("000009|Outro|x"),
                   5,
                   "99999"}),
    [](const auto& i) { return i.param.nome; });

}  // namespace
}  // namespace satsim
