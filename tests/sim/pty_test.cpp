// The device on a real pseudo-terminal, seen from a raw client descriptor.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "apoio.h"
#include "sim/simulador.h"

namespace satsim {
namespace {

using namespace std::chrono_literals;
using satsim_teste::AbreCliente;
using satsim_teste::Bytes;
using satsim_teste::DiretorioTemporario;
using satsim_teste::Escreve;
using satsim_teste::LeAte;
using satsim_teste::LeQuadro;
using satsim_teste::ParaBytes;
using satsim_teste::QuadroPedido;

// Generous bound for bytes that are due; absence is checked over kSilencio.
constexpr auto kPrazo = 5s;
// Absence can only be shown by waiting it out, so each check of silence costs this long. It has to
// stay well above the time a wrong answer would need to arrive.
constexpr auto kSilencio = 150ms;

// What follows the session number in the answer, in Latin-1. It must stay defined before
// kTamanhoCerto, which is computed from it at start-up: within one file such objects are
// initialised in the order written.
const std::string kRespostaConsulta = "|08000|SAT em Opera\xe7\xe3o|0000|";

// The data frame a host expects, built here by hand.
Bytes QuadroEsperado(uint8_t sequencia, const std::string& texto) {
  // The frame is a type byte, the sequence, seven zeros, the length in four bytes with the lowest
  // first, the text from offset 13 and a checksum. The answer to ConsultarSAT has 34 characters,
  // so its length bytes are 34, 0, 0, 0 and the frame has 13 + 34 + 1 = 48 bytes.
  const uint32_t d = static_cast<uint32_t>(texto.size());
  Bytes q = {1,
             sequencia,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             static_cast<uint8_t>(d),
             static_cast<uint8_t>(d >> 8),
             static_cast<uint8_t>(d >> 16),
             static_cast<uint8_t>(d >> 24)};
  for (char c : texto) q.push_back(static_cast<uint8_t>(c));
  unsigned soma = 0;
  // The sum starts at the second byte, leaving the type out, and the cast below keeps its low
  // eight bits.
  for (size_t i = 1; i < q.size(); ++i) soma += q[i];
  q.push_back(static_cast<uint8_t>(soma));
  return q;
}

// A command without an activation code, so it works on any device and its answer is the same each
// time but for the session.
Bytes Consulta(const std::string& sessao) {
  return ParaBytes(sessao + "|ConsultarSAT");
}

// May return null after recording the failure, so callers assert on the result before using it.
std::unique_ptr<Simulador> Inicia(ConfiguracaoSimulador c = {}) {
  std::string erro;
  auto sim = Simulador::Inicia(std::move(c), &erro);
  EXPECT_TRUE(sim) << erro;
  return sim;
}

// Owns the client descriptor and closes it at the end of its scope. Opening may fail, which
// callers check through fd(); a failed one is not closed.
class Cliente {
 public:
  explicit Cliente(const std::string& caminho) : fd_(AbreCliente(caminho)) {}
  ~Cliente() {
    if (fd_ >= 0) close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

TEST(Pty, RespondeComASequenciaDoPedidoEGuardaOQuadroBruto) {
  // Declared before the simulator so that it is destroyed after it, and the directory still exists
  // when the link is removed.
  DiretorioTemporario dir;
  ConfiguracaoSimulador c;
  c.link = dir.Caminho() + "/COM3";
  auto sim = Inicia(c);
  ASSERT_TRUE(sim);
  EXPECT_EQ(sim->Link(), c.link);
  char alvo[256] = {};
  // readlink does not terminate what it writes. The zeroed buffer and the byte held back from its
  // size make alvo a proper string.
  ASSERT_GT(readlink(c.link.c_str(), alvo, sizeof alvo - 1), 0);
  EXPECT_EQ(sim->CaminhoPty(), alvo);

  {
    // Opened through the link, locked and made exclusive as the library does.
    Cliente cliente(c.link);
    ASSERT_GE(cliente.fd(), 0);
    // While this holds, further opens of the line fail with EBUSY for an ordinary user, so it is
    // undone before the client closes.
    ASSERT_EQ(ioctl(cliente.fd(), TIOCEXCL), 0);
    // An unusual sequence number, so the answer can only carry it by having taken it from the
    // request.
    const Bytes pedido = QuadroPedido(0x2A, Consulta("000001"));
    Escreve(cliente.fd(), pedido);
    EXPECT_EQ(LeQuadro(cliente.fd(), kPrazo),
              QuadroEsperado(0x2A, "000001" + kRespostaConsulta));
    // The kept frame is compared whole, header and checksum included, not just its text.
    EXPECT_EQ(sim->QuadrosRecebidos(), std::vector<Bytes>{pedido});
    ioctl(cliente.fd(), TIOCNXCL);
  }
  sim->Para();
  struct stat st {};
  // lstat looks at the link itself. stat would also fail on a link left behind whose terminal is
  // gone, and the test would pass wrongly.
  EXPECT_NE(lstat(c.link.c_str(), &st), 0);
  // Stopping a second time must do nothing, since the destructor may follow an explicit stop.
  sim->Para();
}

TEST(Pty, PedidoEmPedacosEOutroDepoisDeReabrir) {
  auto sim = Inicia();
  ASSERT_TRUE(sim);
  const Bytes pedido = QuadroPedido(0, Consulta("000002"));
  {
    Cliente cliente(sim->CaminhoPty());
    ASSERT_GE(cliente.fd(), 0);
    Escreve(cliente.fd(), Bytes(pedido.begin(), pedido.begin() + 5));
    // Gives the device time to read the first five bytes alone, so it has to keep a partial frame
    // until the rest comes.
    std::this_thread::sleep_for(20ms);
    Escreve(cliente.fd(), Bytes(pedido.begin() + 5, pedido.end()));
    EXPECT_EQ(LeQuadro(cliente.fd(), kPrazo),
              QuadroEsperado(0, "000002" + kRespostaConsulta));
  }
  // The library closed its side; the line stays up for the next open.
  Cliente cliente(sim->CaminhoPty());
  ASSERT_GE(cliente.fd(), 0);
  Escreve(cliente.fd(), QuadroPedido(1, Consulta("000003")));
  EXPECT_EQ(LeQuadro(cliente.fd(), kPrazo),
            QuadroEsperado(1, "000003" + kRespostaConsulta));
  // The request sent in two pieces counts once, and the count goes on after the client reopens the
  // line.
  EXPECT_EQ(sim->NumeroQuadrosRecebidos(), 2u);
}

TEST(Pty, PedidoComChecksumErradoFicaRegistradoSemResposta) {
  auto sim = Inicia();
  ASSERT_TRUE(sim);
  Cliente cliente(sim->CaminhoPty());
  ASSERT_GE(cliente.fd(), 0);
  Bytes ruim = QuadroPedido(4, Consulta("000004"));
  // Flips one bit of the last byte, which makes the checksum wrong whatever it was.
  ruim.back() ^= 0x40;
  const Bytes bom = QuadroPedido(5, Consulta("000005"));
  Bytes ambos = ruim;
  ambos.insert(ambos.end(), bom.begin(), bom.end());
  // Both frames go in one write, so the device must find where the bad one ends and still read the
  // good one after it. The first answer to arrive is for sequence 5, which shows that 4 got none.
  Escreve(cliente.fd(), ambos);
  EXPECT_EQ(LeQuadro(cliente.fd(), kPrazo),
            QuadroEsperado(5, "000005" + kRespostaConsulta));
  EXPECT_EQ(sim->QuadrosRecebidos(), (std::vector<Bytes>{ruim, bom}));
}

// What the simulator keeps of the frames is bounded: the newest
// kQuadrosGuardados, while every frame is counted.
TEST(Pty, QuadrosGuardadosLimitados) {
  auto sim = Inicia();
  ASSERT_TRUE(sim);
  Cliente cliente(sim->CaminhoPty());
  ASSERT_GE(cliente.fd(), 0);
  const size_t n = kQuadrosGuardados + 50;
  Bytes todos;
  Bytes ultimo;
  for (size_t i = 0; i < n; ++i) {
    // The sequence number wraps after 255; repeated numbers do not matter here, as only order and
    // count are checked.
    ultimo = QuadroPedido(static_cast<uint8_t>(i), Consulta("000001"));
    ultimo.back() ^= 0x40;  // not answered
    todos.insert(todos.end(), ultimo.begin(), ultimo.end());
  }
  // None of these frames is answered, so no output piles up on the line while the client is still
  // writing.
  Escreve(cliente.fd(), todos);
  // The device reads on its own, so the totals are only checked once every frame has been taken
  // in.
  ASSERT_TRUE(sim->EsperaQuadros(n, kPrazo));
  EXPECT_EQ(sim->NumeroQuadrosRecebidos(), n);
  const auto guardados = sim->QuadrosRecebidos();
  ASSERT_EQ(guardados.size(), kQuadrosGuardados);
  // Being equal to the last frame sent shows that the oldest ones were dropped and not the newest.
  EXPECT_EQ(guardados.back(), ultimo);
}

TEST(Pty, VendaPelaLinha) {
  ConfiguracaoSimulador c;
  c.dispositivo.codigoAtivacao = "abc";
  auto sim = Inicia(c);
  ASSERT_TRUE(sim);
  Cliente cliente(sim->CaminhoPty());
  ASSERT_GE(cliente.fd(), 0);
  const Bytes pedido = QuadroPedido(
      9,
      satsim_teste::PedidoVenda("000010", "abc", satsim_teste::VendaExemplo()));
  Escreve(cliente.fd(), pedido);
  const Bytes r = LeQuadro(cliente.fd(), kPrazo);
  // Thirteen bytes of header and one of checksum make fourteen, so anything longer carries a text.
  ASSERT_GT(r.size(), 14u);
  // Takes off the header and the checksum, leaving the answer's text alone.
  const std::string texto = satsim_teste::TextoDoHost(
      "EnviarDadosVenda", Bytes(r.begin() + 13, r.end() - 1));
  EXPECT_EQ(texto.rfind("000010|06000|0000|", 0), 0u) << texto;
  ASSERT_TRUE(sim->UltimaVenda());
  // The key in the answer has to be the one the simulator itself kept for the sale, followed by
  // the total.
  EXPECT_NE(texto.find("|CFe" + sim->UltimaVenda()->chave + "|20.67|"),
            std::string::npos);
  EXPECT_EQ(sim->QuadrosRecebidos().at(0), pedido);
}

TEST(Pty, RegistroSemSegredos) {
  std::mutex trava;
  std::vector<std::string> linhas;
  ConfiguracaoSimulador c;
  c.dispositivo.codigoAtivacao = "segredo-1";
  // Called while the simulator runs, not from the test's own flow, hence the lock. The mutex and
  // the list are declared before the simulator so that they outlive it.
  c.registro = [&](const std::string& l) {
    std::lock_guard<std::mutex> g(trava);
    linhas.push_back(l);
  };
  auto sim = Inicia(c);
  ASSERT_TRUE(sim);
  Cliente cliente(sim->CaminhoPty());
  ASSERT_GE(cliente.fd(), 0);
  // The secrets stand in different places: the current code, new codes, a code with one more field
  // after it, and one given to a command as its only argument.
  const std::string pedidos[] = {
      "000001|TrocarCodigoDeAtivacaoSAT|segredo-1|1|segredo-2|segredo-2|x",
      "000002|AtivarSAT|1|segredo-2|08723218000186|35",
      "000003|ExtrairLogs|segredo-2"};
  uint8_t seq = 0;
  for (const std::string& p : pedidos) {
    Escreve(cliente.fd(), QuadroPedido(seq++, ParaBytes(p)));
    // Waiting for each answer keeps the log in order, so the lines of one request do not mix with
    // those of the next.
    ASSERT_GT(LeQuadro(cliente.fd(), kPrazo).size(), 14u);
  }
  // Declared after the simulator and so released before its destructor runs, which lets a last log
  // line through without a deadlock.
  std::lock_guard<std::mutex> g(trava);
  ASSERT_GE(linhas.size(), 6u);
  // Each hidden character gives one asterisk: segredo-1 becomes nine. The last run is eleven long
  // because it covers segredo-2|x, with the separator. The 1 between them is no secret and stays.
  EXPECT_NE(linhas[0].find("|TrocarCodigoDeAtivacaoSAT|*********|1|"
                           "*********|***********"),
            std::string::npos)
      << linhas[0];
  EXPECT_NE(linhas[2].find("|AtivarSAT|1|*********|08723218000186|35"),
            std::string::npos)
      << linhas[2];
  for (const std::string& l : linhas)
    EXPECT_EQ(l.find("segredo"), std::string::npos) << l;
}

TEST(Pty, PrimeiraRespostaCertaDepoisSilencio) {
  ConfiguracaoSimulador c;
  c.falha.modo = ModoFalha::silencio;
  // The fault starts at the second request and, with no end given, goes on for the ones after it.
  c.falha.primeira = 2;
  auto sim = Inicia(c);
  ASSERT_TRUE(sim);
  Cliente cliente(sim->CaminhoPty());
  ASSERT_GE(cliente.fd(), 0);
  Escreve(cliente.fd(), QuadroPedido(0, Consulta("000001")));
  EXPECT_EQ(LeQuadro(cliente.fd(), kPrazo),
            QuadroEsperado(0, "000001" + kRespostaConsulta));
  for (uint8_t seq : {1, 2}) {
    Escreve(cliente.fd(), QuadroPedido(seq, Consulta("000002")));
    // Proves that the request arrived before silence is checked; otherwise a slow line would look
    // like a device that does not answer. Sequence 1 is the second frame, hence the one added.
    ASSERT_TRUE(sim->EsperaQuadros(seq + 1u, kPrazo));
    EXPECT_TRUE(LeAte(cliente.fd(), 1, kSilencio).empty());
  }
}

TEST(Pty, AtrasoRespondeSoDepoisDoPrazo) {
  ConfiguracaoSimulador c;
  c.falha.modo = ModoFalha::atraso;
  c.falha.atrasoMs = 150;
  auto sim = Inicia(c);
  ASSERT_TRUE(sim);
  Cliente cliente(sim->CaminhoPty());
  ASSERT_GE(cliente.fd(), 0);
  // Taken before the write, so the whole delay falls inside the measured time. Only a lower bound
  // is checked, since a busy machine may take longer.
  const auto inicio = std::chrono::steady_clock::now();
  Escreve(cliente.fd(), QuadroPedido(3, Consulta("000003")));
  EXPECT_EQ(LeQuadro(cliente.fd(), kPrazo),
            QuadroEsperado(3, "000003" + kRespostaConsulta));
  EXPECT_GE(std::chrono::steady_clock::now() - inicio, 150ms);
}

// One way of spoiling the answer, with the check for the bytes it leaves. The correct frame is
// passed in so that a check can say which parts survive.
struct CasoLinha {
  std::string nome;
  ModoFalha modo;
  uint8_t codigoControle;
  // Checks what came, given the correct frame.
  std::function<void(const Bytes& veio, const Bytes& certo)> confere;
  size_t tamanho;  // bytes due; 0: as many as the correct frame
};

void PrintTo(const CasoLinha& c, std::ostream* os) { *os << c.nome; }

class FalhaNaLinha : public testing::TestWithParam<CasoLinha> {};

TEST_P(FalhaNaLinha, FormaDosBytes) {
  ConfiguracaoSimulador c;
  c.falha.modo = GetParam().modo;
  c.falha.codigoControle = GetParam().codigoControle;
  // Four different bytes, so the control case shows the order in which they are sent.
  c.falha.valorControle = 0x0A0B0C0D;
  auto sim = Inicia(c);
  ASSERT_TRUE(sim);
  Cliente cliente(sim->CaminhoPty());
  ASSERT_GE(cliente.fd(), 0);
  const Bytes certo = QuadroEsperado(7, "000001" + kRespostaConsulta);
  const size_t n = GetParam().tamanho ? GetParam().tamanho : certo.size();
  Escreve(cliente.fd(), QuadroPedido(7, Consulta("000001")));
  const Bytes veio = LeAte(cliente.fd(), n, kPrazo);
  // The checks index into what came and do arithmetic on its iterators, so a short read must stop
  // here.
  ASSERT_EQ(veio.size(), n);
  GetParam().confere(veio, certo);
  // The size given is exact: nothing may follow the bytes that were due.
  EXPECT_TRUE(LeAte(cliente.fd(), 1, kSilencio).empty());
}

// Needs at least 13 bytes. Each one is widened before the shift, as a byte promoted to int could
// overflow in the highest place.
uint32_t Declarado(const Bytes& q) {
  return uint32_t{q[9]} | uint32_t{q[10]} << 8 | uint32_t{q[11]} << 16 |
         uint32_t{q[12]} << 24;
}

const size_t kTamanhoCerto =
    QuadroEsperado(0, "000001" + kRespostaConsulta).size();

// Curto ends inside the header. Zero is the header and one more byte, with length 0. Enorme
// declares more than 2,097,152 bytes but sends four of the text. Metade stops at byte 24 of 48.
// Lixo puts 16 bytes before an intact frame; what they hold is not checked. A control answer is
// the code, the sequence and the value with its lowest byte first, except code 6, which is sent
// alone.
INSTANTIATE_TEST_SUITE_P(
    Modos, FalhaNaLinha,
    testing::Values(
        CasoLinha{"Curto", ModoFalha::curto, 0,
                  [](const Bytes& v, const Bytes& c) {
                    EXPECT_EQ(v, Bytes(c.begin(), c.begin() + 8));
                  },
                  8},
        CasoLinha{"Zero", ModoFalha::comprimentoZero, 0,
                  [](const Bytes& v, const Bytes&) {
                    EXPECT_EQ(v[0], 1);
                    EXPECT_EQ(v[1], 7);
                    EXPECT_EQ(Declarado(v), 0u);
                  },
                  14},
        CasoLinha{"Enorme", ModoFalha::comprimentoEnorme, 0,
                  [](const Bytes& v, const Bytes& c) {
                    EXPECT_GT(Declarado(v), 2u << 20);
                    EXPECT_EQ(Bytes(v.begin() + 13, v.end()),
                              Bytes(c.begin() + 13, c.begin() + 17));
                  },
                  17},
        CasoLinha{"Metade", ModoFalha::metade, 0,
                  [](const Bytes& v, const Bytes& c) {
                    EXPECT_EQ(v, Bytes(c.begin(), c.begin() + c.size() / 2));
                  },
                  kTamanhoCerto / 2},
        CasoLinha{"Checksum", ModoFalha::checksumErrado, 0,
                  [](const Bytes& v, const Bytes& c) {
                    EXPECT_EQ(Bytes(v.begin(), v.end() - 1),
                              Bytes(c.begin(), c.end() - 1));
                    EXPECT_NE(v.back(), c.back());
                  },
                  0},
        CasoLinha{"Lixo", ModoFalha::lixo, 0,
                  [](const Bytes& v, const Bytes& c) {
                    EXPECT_EQ(Bytes(v.end() - static_cast<ptrdiff_t>(c.size()),
                                    v.end()),
                              c);
                  },
                  16 + kTamanhoCerto},
        CasoLinha{"Controle21", ModoFalha::controle, 21,
                  [](const Bytes& v, const Bytes&) {
                    EXPECT_EQ(v, (Bytes{21, 7, 0x0D, 0x0C, 0x0B, 0x0A}));
                  },
                  6},
        CasoLinha{"Controle6", ModoFalha::controle, 6,
                  [](const Bytes& v, const Bytes&) { EXPECT_EQ(v, Bytes{6}); },
                  1}),
    [](const auto& i) { return i.param.nome; });

TEST(Pty, GotejamentoSemFimAteONovoPedido) {
  ConfiguracaoSimulador c;
  c.falha.modo = ModoFalha::gotejamento;
  c.falha.intervaloMs = 5;
  // Only the first request gets the fault, so the second one is answered normally.
  c.falha.ultima = 1;
  auto sim = Inicia(c);
  ASSERT_TRUE(sim);
  Cliente cliente(sim->CaminhoPty());
  ASSERT_GE(cliente.fd(), 0);
  Escreve(cliente.fd(), QuadroPedido(0, Consulta("000001")));
  const Bytes cabecalho = LeAte(cliente.fd(), 13, kPrazo);
  ASSERT_EQ(cabecalho.size(), 13u);
  // The length promised is about 2 MB, so at one byte every 5 ms the frame would not end within
  // the test.
  EXPECT_GT(Declarado(cabecalho), (2u << 20) - 14);
  EXPECT_EQ(LeAte(cliente.fd(), 5, kPrazo).size(), 5u);

  // The second request ends the trickle: its frame follows the last drops.
  Escreve(cliente.fd(), QuadroPedido(1, Consulta("000002")));
  const Bytes certo = QuadroEsperado(1, "000002" + kRespostaConsulta);
  Bytes veio;
  const auto fim = std::chrono::steady_clock::now() + kPrazo;
  // How many drops come before the second answer depends on timing, so the loop reads until the
  // newest bytes equal the expected frame, compared from the end. The size is tested first to keep
  // that comparison in bounds, and the deadline ends the loop if the frame never comes.
  while (std::chrono::steady_clock::now() < fim &&
         !(veio.size() >= certo.size() &&
           std::equal(certo.rbegin(), certo.rend(), veio.rbegin()))) {
    // One byte at a time, so a read never waits for more than the frame still has to give.
    const Bytes mais = LeAte(cliente.fd(), 1, kPrazo);
    veio.insert(veio.end(), mais.begin(), mais.end());
  }
  ASSERT_GE(veio.size(), certo.size());
  // Whatever came before the frame must be drops of the trickle, with no torn piece of another
  // answer.
  EXPECT_TRUE(std::all_of(veio.begin(), veio.end() - certo.size(),
                          [](uint8_t b) { return b == 'A'; }));
  EXPECT_TRUE(LeAte(cliente.fd(), 1, kSilencio).empty());
}

TEST(Pty, DesligaDepoisDeMeiaResposta) {
  ConfiguracaoSimulador c;
  c.falha.modo = ModoFalha::desliga;
  auto sim = Inicia(c);
  ASSERT_TRUE(sim);
  // A plain descriptor, because it has to be closed halfway through, before the line is opened
  // again.
  const int fd = AbreCliente(sim->CaminhoPty());
  ASSERT_GE(fd, 0);
  const Bytes certo = QuadroEsperado(2, "000001" + kRespostaConsulta);
  Escreve(fd, QuadroPedido(2, Consulta("000001")));
  // The read ends at the hang-up, with the half that came before it.
  EXPECT_EQ(LeAte(fd, certo.size(), kPrazo),
            Bytes(certo.begin(), certo.begin() + certo.size() / 2));
  // The client may see the end of the line before the simulator has noted it, so the flag is read
  // only after this wait.
  EXPECT_TRUE(sim->EsperaDesligamento(kPrazo));
  EXPECT_TRUE(sim->Desligou());
  close(fd);
  // A later open finds the line gone.
  const int outro = open(sim->CaminhoPty().c_str(), O_RDWR | O_NOCTTY);
  EXPECT_LT(outro, 0);
  if (outro >= 0) close(outro);
  // Stopping still has to work when the line is already gone.
  sim->Para();
}

TEST(Pty, LinkSobreArquivoComumFalhaLinkAntigoEhTrocado) {
  DiretorioTemporario dir;
  ConfiguracaoSimulador c;
  c.link = dir.Caminho() + "/COM1";
  // The stream is a temporary, so the file is written and closed by the end of this statement.
  std::ofstream(c.link) << "x";
  std::string erro;
  EXPECT_FALSE(Simulador::Inicia(c, &erro));
  EXPECT_FALSE(erro.empty());

  // A link to something other than a pty (udev's to a real SAT) is not a
  // satsim's: refused, and left as it was.
  c.link = dir.Caminho() + "/COM3";
  // The target does not have to exist: the refusal depends on where the link points, and no real
  // device is needed.
  ASSERT_EQ(symlink("/dev/ttyACM0", c.link.c_str()), 0);
  EXPECT_FALSE(Simulador::Inicia(c, &erro));
  char alvo[64] = {};
  ASSERT_GT(readlink(c.link.c_str(), alvo, sizeof alvo - 1), 0);
  // A refused start must not have replaced the link on its way to failing.
  EXPECT_STREQ(alvo, "/dev/ttyACM0");

  // A link to a pty that a satsim no longer running left is taken over.
  c.link = dir.Caminho() + "/COM2";
  // A number high enough that no such terminal is expected, which stands for one whose owner has
  // ended.
  ASSERT_EQ(symlink("/dev/pts/999", c.link.c_str()), 0);
  auto sim = Inicia(c);
  ASSERT_TRUE(sim);
  Cliente cliente(c.link);
  EXPECT_GE(cliente.fd(), 0);
}

// The lock file beside a link is never followed: a link planted in its
// place makes the start fail, and its target is not created.
TEST(Pty, TravaPlantadaComoLinkRecusada) {
  DiretorioTemporario dir;
  ConfiguracaoSimulador c;
  c.link = dir.Caminho() + "/COM1";
  const std::string alvo = dir.Caminho() + "/vitima";
  // The lock file's name is a dot, the link's name and .satsim, in the link's own directory. The
  // planted link must use exactly that name to be met.
  ASSERT_EQ(symlink(alvo.c_str(), (dir.Caminho() + "/.COM1.satsim").c_str()),
            0);
  std::string erro;
  EXPECT_FALSE(Simulador::Inicia(c, &erro));
  // access follows links, so this fails only while the target does not exist.
  EXPECT_NE(access(alvo.c_str(), F_OK), 0);
}

TEST(Pty, MuitosDispositivosEmParalelo) {
  constexpr int kDispositivos = 8;
  std::vector<std::thread> linhas;
  // Each thread writes its own element and the vector is not resized, so no lock is needed.
  std::vector<int> certos(kDispositivos, 0);
  for (int i = 0; i < kDispositivos; ++i)
    linhas.emplace_back([i, &certos] {
      // Three rounds make devices start and stop while others are still running.
      for (int volta = 0; volta < 3; ++volta) {
        ConfiguracaoSimulador c;
        // A serial of its own for each thread, so an answer that reached the wrong line would be
        // noticed.
        c.dispositivo.numeroSerie = std::to_string(900000000 + i);
        auto sim = Simulador::Inicia(c);
        // Leaves the thread with its count below three, which the comparison at the end turns into
        // a failure.
        if (!sim) return;
        const int fd = AbreCliente(sim->CaminhoPty());
        if (fd < 0) return;
        Escreve(
            fd,
            QuadroPedido(
                0, ParaBytes("000001|ConsultarStatusOperacional|12345678")));
        const Bytes r = LeQuadro(fd, kPrazo);
        close(fd);
        // The minimum keeps the range valid when the read timed out with fewer than 13 bytes. The
        // checksum stays at the end, which does not disturb the search.
        const std::string texto(r.begin() + std::min<size_t>(13, r.size()),
                                r.end());
        if (texto.find("|" + c.dispositivo.numeroSerie + "|") !=
            std::string::npos)
          ++certos[i];
      }
    });
  // The counts may only be read once every thread has finished.
  for (auto& l : linhas) l.join();
  EXPECT_EQ(certos, std::vector<int>(kDispositivos, 3));
}

}  // namespace
}  // namespace satsim
