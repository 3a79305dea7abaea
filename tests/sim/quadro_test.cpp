// Request frames cut out of the stream, and the frames the device sends.
#include "sim/linha/quadro.h"

#include <gtest/gtest.h>

#include "apoio.h"

namespace satsim {
namespace {

using satsim_teste::Bytes;
using satsim_teste::ParaBytes;
using satsim_teste::QuadroPedido;

// The host's frame for session 1, ConsultarSAT, sequence 0, byte for byte.
const Bytes kConsultarSat = [] {
  Bytes q = {0x01, 0x00, 0x00, 0x00, 0x13, 0x00, 0x00, 0x00};
  const Bytes t = ParaBytes("000001|ConsultarSAT");
  q.insert(q.end(), t.begin(), t.end());
  q.push_back(0x53);
  return q;
}();

class LeituraEmPedacos : public testing::TestWithParam<size_t> {};

TEST_P(LeituraEmPedacos, JuntaOQuadroQualquerQueSejaOCorte) {
  LeitorQuadros leitor;
  std::vector<QuadroRequisicao> lidos;
  const size_t pedaco = GetParam();
  for (size_t i = 0; i < kConsultarSat.size(); i += pedaco) {
    const size_t n = std::min(pedaco, kConsultarSat.size() - i);
    leitor.Acrescenta({kConsultarSat.data() + i, n});
    while (auto q = leitor.Proximo()) lidos.push_back(*q);
  }
  ASSERT_EQ(lidos.size(), 1u);
  EXPECT_EQ(lidos[0].sequencia, 0);
  EXPECT_EQ(lidos[0].carga, ParaBytes("000001|ConsultarSAT"));
  EXPECT_EQ(lidos[0].verificacao, 0x53);
  EXPECT_TRUE(lidos[0].verificacaoConfere);
  EXPECT_EQ(lidos[0].bruto, kConsultarSat);
  EXPECT_EQ(leitor.BytesPendentes(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cortes, LeituraEmPedacos,
                         testing::Values(1, 2, 7, 8, 9, 27, 28));

TEST(LeitorQuadros, PulaRuidoEAchaOsQuadrosSeguidos) {
  const Bytes a = QuadroPedido(7, ParaBytes("000002|ConsultarSAT"));
  const Bytes b = QuadroPedido(8, Bytes{'x', 0, 0xFF, '|'});
  // Noise: bytes that are not 1, and a 1 whose header declares too much.
  Bytes fluxo = {0x00, 0x55, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
  fluxo.insert(fluxo.end(), a.begin(), a.end());
  fluxo.insert(fluxo.end(), b.begin(), b.end());
  LeitorQuadros leitor;
  leitor.Acrescenta(fluxo);
  const auto q1 = leitor.Proximo();
  const auto q2 = leitor.Proximo();
  ASSERT_TRUE(q1 && q2);
  EXPECT_EQ(q1->bruto, a);
  EXPECT_EQ(q2->bruto, b);
  EXPECT_EQ(q2->sequencia, 8);
  EXPECT_EQ(q2->carga, (Bytes{'x', 0, 0xFF, '|'}));
  EXPECT_FALSE(leitor.Proximo());
  EXPECT_EQ(leitor.BytesDescartados(), 10u);
}

TEST(LeitorQuadros, EntregaQuadroDeChecksumErradoMarcado) {
  Bytes q = kConsultarSat;
  q.back() ^= 1;
  LeitorQuadros leitor;
  leitor.Acrescenta(q);
  const auto lido = leitor.Proximo();
  ASSERT_TRUE(lido);
  EXPECT_FALSE(lido->verificacaoConfere);
  EXPECT_EQ(lido->bruto, q);
}

TEST(LeitorQuadros, QuadroSemCargaEhCompleto) {
  LeitorQuadros leitor;
  leitor.Acrescenta(QuadroPedido(3, {}));
  const auto q = leitor.Proximo();
  ASSERT_TRUE(q);
  EXPECT_TRUE(q->carga.empty());
  EXPECT_TRUE(q->verificacaoConfere);
}

TEST(QuadroResposta, LeiauteDoQuadroDeDados) {
  const Bytes carga = ParaBytes("000001|08000|SAT");
  CabecalhoResposta cab;
  cab.bytes[0] = 0xA1;
  cab.bytes[2] = 0xA3;
  cab.valor = 0x01020304;
  const Bytes q = MontaQuadroResposta(0xFE, carga, cab);
  ASSERT_EQ(q.size(), carga.size() + 14);
  EXPECT_EQ(Bytes(q.begin(), q.begin() + 13),
            (Bytes{0x01, 0xFE, 0xA1, 0x00, 0xA3, 0x04, 0x03, 0x02, 0x01,
                   static_cast<uint8_t>(carga.size()), 0, 0, 0}));
  EXPECT_EQ(Bytes(q.begin() + 13, q.end() - 1), carga);
  unsigned soma = 0;
  for (size_t i = 1; i + 1 < q.size(); ++i) soma += q[i];
  EXPECT_EQ(q.back(), static_cast<uint8_t>(soma));
}

TEST(QuadroResposta, ComprimentoEmLittleEndian) {
  const Bytes carga(0x010203, 'a');
  const Bytes q = MontaQuadroResposta(0, carga);
  EXPECT_EQ(Bytes(q.begin() + 9, q.begin() + 13),
            (Bytes{0x03, 0x02, 0x01, 0x00}));
}

struct CasoControle {
  uint8_t codigo;
  size_t tamanho;
  Bytes esperado;
};

void PrintTo(const CasoControle& c, std::ostream* os) {
  *os << "codigo " << int{c.codigo} << ", tamanho " << c.tamanho;
}

class QuadroDeControle : public testing::TestWithParam<CasoControle> {};

TEST_P(QuadroDeControle, LevaOsCamposDoCodigo) {
  const CasoControle& c = GetParam();
  EXPECT_EQ(MontaQuadroControle(c.codigo, 0x2A, 0x11223344, c.tamanho),
            c.esperado);
}

INSTANTIATE_TEST_SUITE_P(
    Codigos, QuadroDeControle,
    testing::Values(
        CasoControle{6, 0, {6}}, CasoControle{99, 0, {99}},
        CasoControle{22, 0, {22, 0x2A}},
        CasoControle{17, 0, {17, 0x2A, 0x44, 0x33, 0x22, 0x11}},
        CasoControle{21, 0, {21, 0x2A, 0x44, 0x33, 0x22, 0x11}},
        CasoControle{21, 3, {21, 0x2A, 0x44}},
        // Padded to 16 bytes: offsets 9 to 12 declare 2.
        CasoControle{6, 16, {6, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0}}));

}  // namespace
}  // namespace satsim
