// The shape of each fault on the line, before any pty is involved.
#include "sim/linha/falha.h"

#include <gtest/gtest.h>

#include "apoio.h"
#include "sim/linha/quadro.h"

namespace satsim {
namespace {

using satsim_teste::Bytes;
using satsim_teste::ParaBytes;

const Bytes kResposta = ParaBytes("000001|08000|SAT em Opera\xe7\xe3o|0000|");
// Must stay below kResposta, since objects in one file are initialised in the order they are
// defined. The 5 is the sequence that Planeja passes as well, or no comparison with this frame
// would hold.
const Bytes kQuadro = MontaQuadroResposta(5, kResposta);

// numero is the request's place in the count, starting at 1, which the faults use to decide
// whether they apply. The generator is seeded anew on each call, so random parts repeat from run
// to run.
PlanoEnvio Planeja(ConfiguracaoFalha f, int numero = 1) {
  std::mt19937 aleatorio(1);
  return PlanejaEnvio(f, numero, 5, kResposta, aleatorio);
}

ConfiguracaoFalha Modo(ModoFalha m) {
  ConfiguracaoFalha f;
  f.modo = m;
  return f;
}

// Reads the declared length, four little-endian bytes at offset 9 that end the 13-byte header. The
// buffer must hold at least those 13 bytes.
uint32_t Declarado(const Bytes& q) { return LeLittleEndian32(q.data() + 9); }

TEST(PlanoEnvio, SemFalhaOQuadroCertoDeUmaVez) {
  const PlanoEnvio p = Planeja(Modo(ModoFalha::nenhuma));
  ASSERT_EQ(p.passos.size(), 1u);
  EXPECT_EQ(p.passos[0].bytes, kQuadro);
  EXPECT_EQ(p.passos[0].espera.count(), 0);
  EXPECT_FALSE(p.goteja || p.desliga);
}

TEST(PlanoEnvio, SilencioNadaEnvia) {
  // Silence is a plan with no steps, not a step with no bytes, and the line stays connected.
  const PlanoEnvio p = Planeja(Modo(ModoFalha::silencio));
  EXPECT_TRUE(p.passos.empty());
  EXPECT_FALSE(p.goteja || p.desliga);
}

TEST(PlanoEnvio, AtrasoEsperaAntesDoQuadroCerto) {
  ConfiguracaoFalha f = Modo(ModoFalha::atraso);
  f.atrasoMs = 1234;
  const PlanoEnvio p = Planeja(f);
  ASSERT_EQ(p.passos.size(), 1u);
  EXPECT_EQ(p.passos[0].espera.count(), 1234);
  EXPECT_EQ(p.passos[0].bytes, kQuadro);
}

TEST(PlanoEnvio, GotejamentoDeclaraMaisDoQueCabeENuncaCompleta) {
  ConfiguracaoFalha f = Modo(ModoFalha::gotejamento);
  f.intervaloMs = 7;
  const PlanoEnvio p = Planeja(f);
  ASSERT_EQ(p.passos.size(), 1u);
  ASSERT_EQ(p.passos[0].bytes.size(), 13u);
  EXPECT_EQ(p.passos[0].bytes[1], 5);
  // 13 header bytes and one closing byte make 14, so a declared length above 2 MiB - 14 = 2097138
  // gives a frame larger than 2 MiB. The plan holds only the header; the drip is left to the flag
  // and the interval.
  EXPECT_GT(Declarado(p.passos[0].bytes), (2u << 20) - 14);
  EXPECT_TRUE(p.goteja);
  EXPECT_EQ(p.intervaloGotejamento.count(), 7);
}

TEST(PlanoEnvio, ControleLevaASequencia) {
  ConfiguracaoFalha f = Modo(ModoFalha::controle);
  f.codigoControle = 22;
  const PlanoEnvio p = Planeja(f);
  ASSERT_EQ(p.passos.size(), 1u);
  // A control reply is the code and the request's sequence, with no frame around them.
  EXPECT_EQ(p.passos[0].bytes, (Bytes{22, 5}));
}

TEST(PlanoEnvio, ChecksumErradoSoMudaOUltimoByte) {
  // at throws on a plan without steps, where an index would read past the end.
  const Bytes q = Planeja(Modo(ModoFalha::checksumErrado)).passos.at(0).bytes;
  ASSERT_EQ(q.size(), kQuadro.size());
  EXPECT_EQ(Bytes(q.begin(), q.end() - 1),
            Bytes(kQuadro.begin(), kQuadro.end() - 1));
  EXPECT_NE(q.back(), kQuadro.back());
}

// bytes is the configured cut, where 0 selects the mode's own default, and esperado is how many
// bytes of the right frame go out.
struct CasoCorte {
  ModoFalha modo;
  size_t bytes;
  size_t esperado;
};

void PrintTo(const CasoCorte& c, std::ostream* os) {
  *os << NomeModoFalha(c.modo) << " " << c.bytes;
}

class Corte : public testing::TestWithParam<CasoCorte> {};

TEST_P(Corte, ComecoDoQuadroCerto) {
  ConfiguracaoFalha f = Modo(GetParam().modo);
  f.bytes = GetParam().bytes;
  const PlanoEnvio p = Planeja(f);
  ASSERT_EQ(p.passos.size(), 1u);
  EXPECT_EQ(p.passos[0].bytes,
            Bytes(kQuadro.begin(), kQuadro.begin() + static_cast<ptrdiff_t>(
                                                         GetParam().esperado)));
  // The same half frame is sent by metade and desliga. The flag is what tells them apart.
  EXPECT_EQ(p.desliga, GetParam().modo == ModoFalha::desliga);
}

// A short cut defaults to 8 bytes, less than a header, and takes 12 when asked to. The halves
// round down.
INSTANTIATE_TEST_SUITE_P(
    Modos, Corte,
    testing::Values(CasoCorte{ModoFalha::curto, 0, 8},
                    CasoCorte{ModoFalha::curto, 12, 12},
                    CasoCorte{ModoFalha::metade, 0, kQuadro.size() / 2},
                    CasoCorte{ModoFalha::desliga, 0, kQuadro.size() / 2}));

TEST(PlanoEnvio, ComprimentoZero) {
  const Bytes q = Planeja(Modo(ModoFalha::comprimentoZero)).passos.at(0).bytes;
  // The 13-byte header and the closing byte, with nothing between them.
  ASSERT_EQ(q.size(), 14u);
  EXPECT_EQ(q[0], 1);
  EXPECT_EQ(Declarado(q), 0u);
}

TEST(PlanoEnvio, ComprimentoEnormeDeclaraAcimaDe2MiBEPara) {
  const Bytes q =
      Planeja(Modo(ModoFalha::comprimentoEnorme)).passos.at(0).bytes;
  // The header and the first 4 bytes of the reply, far short of the more than 2097152 bytes
  // declared.
  ASSERT_EQ(q.size(), 13u + 4u);
  EXPECT_GT(Declarado(q), 2u << 20);
  EXPECT_EQ(Bytes(q.begin() + 13, q.end()),
            Bytes(kResposta.begin(), kResposta.begin() + 4));
}

TEST(PlanoEnvio, LixoAntesDoQuadroNaMesmaEscrita) {
  const PlanoEnvio p = Planeja(Modo(ModoFalha::lixo));
  ASSERT_EQ(p.passos.size(), 1u);
  const Bytes& q = p.passos[0].bytes;
  ASSERT_EQ(q.size(), 16 + kQuadro.size());
  // Only the count of 16 noise bytes is fixed here. The frame after them must be intact, so a
  // reader can find it by skipping the noise.
  EXPECT_EQ(Bytes(q.begin() + 16, q.end()), kQuadro);
}

TEST(PlanoEnvio, PartidoOInicioJaORestoDepoisEOSeguinteEspera) {
  ConfiguracaoFalha f = Modo(ModoFalha::partido);
  // Limits the fault to the first request, which makes the second the one that follows it and has
  // to wait for the interval.
  f.primeira = f.ultima = 1;
  f.atrasoMs = 2300;
  f.intervaloMs = 300;
  const PlanoEnvio p = Planeja(f);
  ASSERT_EQ(p.passos.size(), 2u);
  EXPECT_EQ(p.passos[0].espera.count(), 0);
  EXPECT_EQ(p.passos[0].bytes, Bytes(kQuadro.begin(), kQuadro.begin() + 20));
  EXPECT_EQ(p.passos[1].espera.count(), 2300);
  EXPECT_EQ(p.passos[1].bytes, Bytes(kQuadro.begin() + 20, kQuadro.end()));
  // The next request's whole reply, after the interval; the one after that
  // at once.
  const PlanoEnvio seguinte = Planeja(f, 2);
  ASSERT_EQ(seguinte.passos.size(), 1u);
  EXPECT_EQ(seguinte.passos[0].espera.count(), 300);
  EXPECT_EQ(Planeja(f, 3).passos.at(0).espera.count(), 0);
}

TEST(PlanoEnvio, AtrasadosDepoisDoAtrasoEOSeguinteDepoisDoIntervalo) {
  ConfiguracaoFalha f = Modo(ModoFalha::atrasados);
  f.primeira = 1;
  f.ultima = 2;
  f.atrasoMs = 19000;
  f.intervaloMs = 300;
  for (int numero : {1, 2}) {
    const PlanoEnvio p = Planeja(f, numero);
    ASSERT_EQ(p.passos.size(), 1u);
    // Only the first late reply waits the full delay. The second, still in range, and the third,
    // just after it, wait the interval, and the fourth goes at once.
    EXPECT_EQ(p.passos[0].espera.count(), numero == 1 ? 19000 : 300);
    EXPECT_EQ(p.passos[0].bytes, kQuadro);
  }
  EXPECT_EQ(Planeja(f, 3).passos.at(0).espera.count(), 300);
  EXPECT_EQ(Planeja(f, 4).passos.at(0).espera.count(), 0);
}

TEST(PlanoEnvio, CortadoOInicioDeOutraSessaoEDepoisOQuadroCerto) {
  ConfiguracaoFalha f = Modo(ModoFalha::cortado);
  f.comprimentoDeclarado = 100;
  // With no delay the cut start and the right frame go out in a single step; with 300 ms they
  // become two, and the second one waits.
  for (int atraso : {0, 300}) {
    SCOPED_TRACE(atraso);
    f.atrasoMs = atraso;
    const PlanoEnvio p = Planeja(f);
    Bytes linha;
    for (const PassoEnvio& passo : p.passos)
      linha.insert(linha.end(), passo.bytes.begin(), passo.bytes.end());
    ASSERT_EQ(p.passos.size(), atraso == 0 ? 1u : 2u);
    if (atraso != 0) {
      EXPECT_EQ(p.passos[1].espera.count(), 300);
    }
    // The 22 bytes are a 13-byte header and 9 bytes of body. The header declares 100, so a reader
    // that trusts it takes the right frame for part of the 91 bytes still owed.
    ASSERT_EQ(linha.size(), 22 + kQuadro.size());
    EXPECT_EQ(Declarado(linha), 100u);
    EXPECT_EQ(Bytes(linha.begin() + 13, linha.begin() + 22),
              ParaBytes("000002|08"));
    EXPECT_EQ(Bytes(linha.begin() + 22, linha.end()), kQuadro);
  }
}

// ultima 0 means the fault has no end; otherwise both limits are included in the range.
struct CasoAlcance {
  int primeira;
  int ultima;
  int numero;
  bool aplica;
};

void PrintTo(const CasoAlcance& c, std::ostream* os) {
  *os << c.primeira << ".." << c.ultima << " #" << c.numero;
}

class Alcance : public testing::TestWithParam<CasoAlcance> {};

TEST_P(Alcance, PedidosAtingidos) {
  ConfiguracaoFalha f = Modo(ModoFalha::silencio);
  f.primeira = GetParam().primeira;
  f.ultima = GetParam().ultima;
  EXPECT_EQ(FalhaAplica(f, GetParam().numero), GetParam().aplica);
  // Silence is used because its plan is empty exactly when the fault applies, so the plan itself
  // shows whether the range was obeyed.
  EXPECT_EQ(Planeja(f, GetParam().numero).passos.empty(), GetParam().aplica);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Alcance,
    testing::Values(CasoAlcance{1, 0, 1, true}, CasoAlcance{1, 0, 99, true},
                    CasoAlcance{2, 0, 1, false}, CasoAlcance{2, 0, 2, true},
                    CasoAlcance{2, 0, 3, true}, CasoAlcance{3, 3, 2, false},
                    CasoAlcance{3, 3, 3, true}, CasoAlcance{3, 3, 4, false}));

TEST(ModoFalha, NomesIdaEVolta) {
  // The list is kept by hand, so a new mode has to be added here to be checked.
  for (ModoFalha m :
       {ModoFalha::nenhuma, ModoFalha::silencio, ModoFalha::atraso,
        ModoFalha::gotejamento, ModoFalha::controle, ModoFalha::checksumErrado,
        ModoFalha::curto, ModoFalha::comprimentoZero,
        ModoFalha::comprimentoEnorme, ModoFalha::metade, ModoFalha::desliga,
        ModoFalha::lixo, ModoFalha::partido, ModoFalha::atrasados,
        ModoFalha::cortado}) {
    ModoFalha lido = ModoFalha::nenhuma;
    ASSERT_TRUE(LeModoFalha(NomeModoFalha(m), &lido)) << NomeModoFalha(m);
    EXPECT_EQ(lido, m);
  }
  ModoFalha m;
  // Names are matched by exact case: the capital S is enough to refuse this one.
  EXPECT_FALSE(LeModoFalha("Silencio", &m));
}

}  // namespace
}  // namespace satsim
