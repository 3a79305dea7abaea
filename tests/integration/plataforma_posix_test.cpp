// The POSIX platform layer on its own: ports on ptys opened here, the device
// lists over a fake sysfs tree, and the small services.
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/plataforma.h"
#include "sysfs_falso.h"

// The core's load and unload steps, which the entry point calls; this suite
// links the platform layer without the core.
namespace {
int carregamentos = 0;
}
void CarregaBiblioteca() { ++carregamentos; }
void DescarregaBiblioteca() {}

namespace {

using Relogio = std::chrono::steady_clock;
using namespace std::chrono_literals;

// What the core sets on every port it opens.
constexpr TemposPorta kTemposNucleo = {50, 0, 100, 1, 500};

// Generous: a read that should end after 100 ms must end well before this,
// however loaded the machine.
constexpr auto kBemDepois = 2s;

// A directory of its own, removed with everything in it.
class DiretorioTemporario {
 public:
  DiretorioTemporario() {
    const char* tmp = getenv("TMPDIR");
    std::string modelo = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") +
                         "/plataforma_posix.XXXXXX";
    std::vector<char> nome(modelo.begin(), modelo.end());
    nome.push_back('\0');
    if (mkdtemp(nome.data()) != nullptr) caminho_ = nome.data();
  }
  ~DiretorioTemporario() {
    if (!caminho_.empty())
      nftw(
          caminho_.c_str(),
          [](const char* c, const struct stat*, int, FTW*) {
            return std::remove(c);
          },
          8, FTW_DEPTH | FTW_PHYS);
  }
  const std::string& Caminho() const { return caminho_; }

 private:
  std::string caminho_;
};

// An environment variable set for one scope.
class VariavelAmbiente {
 public:
  VariavelAmbiente(const char* nome, const char* valor) : nome_(nome) {
    const char* antes = getenv(nome);
    tinha_ = antes != nullptr;
    if (tinha_) antes_ = antes;
    if (valor != nullptr)
      setenv(nome, valor, 1);
    else
      unsetenv(nome);
  }
  ~VariavelAmbiente() {
    if (tinha_)
      setenv(nome_, antes_.c_str(), 1);
    else
      unsetenv(nome_);
  }

 private:
  const char* nome_;
  bool tinha_;
  std::string antes_;
};

// A pseudo-terminal: the test holds the master, the layer opens the slave.
class Pty {
 public:
  Pty() {
    mestre_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char nome[128] = {};
    if (mestre_ < 0 || grantpt(mestre_) != 0 || unlockpt(mestre_) != 0 ||
        ptsname_r(mestre_, nome, sizeof nome) != 0)
      ADD_FAILURE() << "no pty: " << std::strerror(errno);
    escravo_ = nome;
  }
  ~Pty() { FechaMestre(); }

  const std::string& Escravo() const { return escravo_; }

  void Escreve(const std::string& bytes) {
    ASSERT_EQ(write(mestre_, bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }

  // What the slave side sent, up to `n` bytes, waiting up to `esperaMs` for
  // each piece.
  std::string Le(std::size_t n, int esperaMs = 5000) {
    std::string lido;
    char pedaco[65536];
    while (lido.size() < n) {
      pollfd pfd{mestre_, POLLIN, 0};
      if (poll(&pfd, 1, esperaMs) <= 0) break;
      ssize_t k =
          read(mestre_, pedaco, std::min(sizeof pedaco, n - lido.size()));
      if (k <= 0) break;
      lido.append(pedaco, static_cast<std::size_t>(k));
    }
    return lido;
  }

  void FechaMestre() {
    if (mestre_ >= 0) close(mestre_);
    mestre_ = -1;
  }

 private:
  int mestre_ = -1;
  std::string escravo_;
};

// Waits until the slave has input, so that a read starts with bytes there.
bool EsperaEntrada(PortaSerial porta) {
  pollfd pfd{static_cast<int>(porta), POLLIN, 0};
  return poll(&pfd, 1, 5000) == 1;
}

// A pty slave opened, set up and timed as the core does it.
class PortaPty : public ::testing::Test {
 protected:
  void SetUp() override {
    porta_ = PlataformaAbrePorta(pty_.Escravo().c_str());
    ASSERT_NE(porta_, kSemPorta);
    ASSERT_TRUE(PlataformaConfiguraLinha(porta_));
    ASSERT_TRUE(PlataformaConfiguraTempos(porta_, kTemposNucleo));
  }
  void TearDown() override {
    if (porta_ != kSemPorta) {
      EXPECT_TRUE(PlataformaFechaPorta(porta_));
    }
  }

  std::string Le(std::uint32_t n) {
    std::string destino(n, '\0');
    destino.resize(PlataformaLe(porta_, destino.data(), n));
    return destino;
  }

  Pty pty_;
  PortaSerial porta_ = kSemPorta;
};

TEST_F(PortaPty, LeituraSemNadaRetornaZero) {
  const auto inicio = Relogio::now();
  EXPECT_EQ(Le(1024), "");
  EXPECT_LT(Relogio::now() - inicio, kBemDepois);
}

TEST_F(PortaPty, LeituraDevolveOQueVeioAntesDaPausaSemTraduzirNada) {
  // XON, XOFF, CR, LF and NUL pass as they are on a raw line.
  const std::string bytes("\x01\x11\x13\r\n\x00\x7f\xff", 8);
  pty_.Escreve(bytes);
  ASSERT_TRUE(EsperaEntrada(porta_));
  EXPECT_EQ(Le(1024), bytes);
}

TEST_F(PortaPty, LeituraParaQuandoOsNBytesVieram) {
  pty_.Escreve("0123456789");
  ASSERT_TRUE(EsperaEntrada(porta_));
  EXPECT_EQ(Le(4), "0123");
  EXPECT_EQ(Le(1024), "456789");
}

TEST_F(PortaPty, GotejamentoMaisRapidoQueOIntervaloTerminaNoTempoTotal) {
  constexpr int kBytes = 400;  // at 5 ms each: two seconds at least
  std::atomic<int> escritos{0};
  std::atomic<bool> parar{false};
  std::thread gotejador([&] {
    while (escritos < kBytes && !parar) {
      pty_.Escreve("x");
      ++escritos;
      std::this_thread::sleep_for(5ms);
    }
  });
  ASSERT_TRUE(EsperaEntrada(porta_));
  const std::string lido = Le(1024);
  const int escritosAoVoltar = escritos;
  parar = true;
  gotejador.join();

  EXPECT_GT(lido.size(), 0u);
  EXPECT_EQ(lido, std::string(lido.size(), 'x'));
  // The read ended while bytes were still coming: the total time ended it.
  EXPECT_LT(escritosAoVoltar, kBytes);
}

// A writer that acts after a delay unless told to stop first.
class EscritorAtrasado {
 public:
  template <typename Acao>
  EscritorAtrasado(std::chrono::milliseconds atraso, Acao acao)
      : fio_([this, atraso, acao] {
          std::unique_lock<std::mutex> trava(mutex_);
          if (!cv_.wait_for(trava, atraso, [this] { return parar_; })) acao();
        }) {}
  ~EscritorAtrasado() {
    {
      std::lock_guard<std::mutex> trava(mutex_);
      parar_ = true;
    }
    cv_.notify_all();
    fio_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool parar_ = false;
  std::thread fio_;
};

TEST_F(PortaPty, IntervaloSemBytesTerminaALeituraSemTempoTotal) {
  // Only the interval bounds this read: if it did not, the read would take
  // "cd" a second later, or end at the hang-up.
  ASSERT_TRUE(PlataformaConfiguraTempos(porta_, {50, 0, 0, 1, 500}));
  pty_.Escreve("ab");
  ASSERT_TRUE(EsperaEntrada(porta_));
  std::string lido;
  {
    EscritorAtrasado mais(1000ms, [this] { pty_.Escreve("cd"); });
    EscritorAtrasado desliga(4000ms, [this] { pty_.FechaMestre(); });
    lido = Le(100);
  }
  EXPECT_EQ(lido, "ab");
}

TEST_F(PortaPty, DesligamentoNaoPrendeALeituraNemAEscrita) {
  pty_.FechaMestre();
  const auto inicio = Relogio::now();
  EXPECT_EQ(Le(1024), "");
  EXPECT_EQ(Le(1024), "");
  EXPECT_LT(Relogio::now() - inicio, 2 * kBemDepois);
  EXPECT_FALSE(PlataformaEscreve(porta_, "x", 1));
}

TEST_F(PortaPty, EscritaChegaInteiraAoOutroLado) {
  const std::string bytes("\x01\x00\x00\x00\x13\x00\x11\n", 8);
  EXPECT_TRUE(PlataformaEscreve(porta_, bytes.data(), bytes.size()));
  EXPECT_EQ(pty_.Le(bytes.size()), bytes);
}

TEST_F(PortaPty, EscritaMaiorQueOBufferCompletaComLeitor) {
  ASSERT_TRUE(PlataformaConfiguraTempos(porta_, {50, 0, 100, 0, 10000}));
  std::string bytes(1 << 20, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(i * 7);
  std::string recebido;
  std::thread leitor([&] { recebido = pty_.Le(bytes.size()); });
  EXPECT_TRUE(PlataformaEscreve(porta_, bytes.data(), bytes.size()));
  leitor.join();
  EXPECT_TRUE(recebido == bytes);
}

TEST_F(PortaPty, EscritaSemLeitorFalhaNoTempoDeEscritaEDescartaOResto) {
  // Nobody reads the master: the pty's buffer fills and the 200 ms pass.
  // That write failed; what was not sent goes, so the next request does not
  // arrive behind it.
  ASSERT_TRUE(PlataformaConfiguraTempos(porta_, {50, 0, 100, 0, 200}));
  const std::string bytes(4 << 20, 'x');
  EXPECT_FALSE(PlataformaEscreve(porta_, bytes.data(), bytes.size()));
  const std::string chegou = pty_.Le(bytes.size(), 300);
  EXPECT_LT(chegou.size(), bytes.size());
  ASSERT_TRUE(PlataformaEscreve(porta_, "fim", 3));
  EXPECT_EQ(pty_.Le(3), "fim");
}

// Reads the master a piece at a time, one piece every `pausa`, until it has
// `n` bytes or nothing comes for a second.
std::string LeDevagar(Pty& pty, std::size_t n, std::size_t peca,
                      std::chrono::milliseconds pausa) {
  std::string lido;
  while (lido.size() < n) {
    std::this_thread::sleep_for(pausa);
    const std::string veio = pty.Le(std::min(peca, n - lido.size()), 1000);
    if (veio.empty()) break;
    lido += veio;
  }
  return lido;
}

TEST_F(PortaPty, EscritaParadaFalhaNaConstanteNaoNoTempoDosBytes) {
  // The core's time-outs give 1 MB a thousand seconds by the byte rule; a
  // device that takes nothing for the 500 ms constant has stopped.
  const std::string bytes(1 << 20, 'x');
  const auto inicio = Relogio::now();
  EXPECT_FALSE(PlataformaEscreve(porta_, bytes.data(), bytes.size()));
  const auto passado = Relogio::now() - inicio;
  EXPECT_GE(passado, 500ms);
  EXPECT_LT(passado, 5 * kBemDepois);
}

TEST_F(PortaPty, LeitorLentoQueNuncaParaRecebeTudo) {
  // Much slower than the pty's buffer, never 500 ms without taking a byte.
  std::string bytes(48 << 10, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(i * 13);
  std::string recebido;
  std::thread leitor(
      [&] { recebido = LeDevagar(pty_, bytes.size(), 2048, 50ms); });
  EXPECT_TRUE(PlataformaEscreve(porta_, bytes.data(), bytes.size()));
  leitor.join();
  EXPECT_TRUE(recebido == bytes);
}

TEST_F(PortaPty, EscritaQuePassaDoTempoDosBytesFalhaMesmoSemParar) {
  // The reader never stops, but the 64 KB take far longer than the 300 ms
  // the time-outs give the whole write.
  ASSERT_TRUE(PlataformaConfiguraTempos(porta_, {50, 0, 100, 0, 300}));
  const std::string bytes(64 << 10, 'y');
  std::string recebido;
  std::thread leitor(
      [&] { recebido = LeDevagar(pty_, bytes.size(), 1024, 20ms); });
  EXPECT_FALSE(PlataformaEscreve(porta_, bytes.data(), bytes.size()));
  leitor.join();
  EXPECT_LT(recebido.size(), bytes.size());
}

TEST_F(PortaPty, PortaPerdidaQuandoOOutroLadoFecha) {
  EXPECT_FALSE(PlataformaPortaPerdida(porta_));
  pty_.Escreve("ainda aqui");
  ASSERT_TRUE(EsperaEntrada(porta_));
  EXPECT_FALSE(PlataformaPortaPerdida(porta_));
  pty_.FechaMestre();
  EXPECT_TRUE(PlataformaPortaPerdida(porta_));
  EXPECT_TRUE(PlataformaPortaPerdida(kSemPorta));
}

TEST_F(PortaPty, DescartaEntradaApagaOQueChegouEEsvaziaSaidaRetorna) {
  pty_.Escreve("lixo");
  ASSERT_TRUE(EsperaEntrada(porta_));
  EXPECT_TRUE(PlataformaDescartaEntrada(porta_));
  EXPECT_EQ(Le(1024), "");
  EXPECT_TRUE(PlataformaEsvaziaSaida(porta_, 1000));
}

TEST_F(PortaPty, BytesNaFilaContaOQueChegouSemLer) {
  std::uint32_t n = 99;
  ASSERT_TRUE(PlataformaBytesNaFila(porta_, &n));
  EXPECT_EQ(n, 0u);
  pty_.Escreve("0123456789");
  ASSERT_TRUE(EsperaEntrada(porta_));
  ASSERT_TRUE(PlataformaBytesNaFila(porta_, &n));
  EXPECT_EQ(n, 10u);
  EXPECT_EQ(Le(4), "0123");
  ASSERT_TRUE(PlataformaBytesNaFila(porta_, &n));
  EXPECT_EQ(n, 6u);
  EXPECT_FALSE(PlataformaBytesNaFila(kSemPorta, &n));
  EXPECT_EQ(n, 0u);
}

TEST_F(PortaPty, PtyNaoTemLinhasDeModem) {
  std::uint32_t bits = 0xffffffff;
  EXPECT_FALSE(PlataformaEstadoModem(porta_, &bits));
  EXPECT_EQ(bits, 0u);
}

TEST(ConfiguracaoLinha, Raw8N1a115200MantendoOResto) {
  Pty pty;
  PortaSerial porta = PlataformaAbrePorta(pty.Escravo().c_str());
  ASSERT_NE(porta, kSemPorta);
  const int fd = static_cast<int>(porta);
  termios antes;
  ASSERT_EQ(tcgetattr(fd, &antes), 0);
  antes.c_cflag = (antes.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB | CRTSCTS;
  antes.c_lflag |= ICANON | ECHO | ISIG;
  antes.c_iflag |= IXON | ICRNL | IXOFF;
  antes.c_oflag |= OPOST;
  cfsetispeed(&antes, B9600);
  cfsetospeed(&antes, B9600);
  ASSERT_EQ(tcsetattr(fd, TCSANOW, &antes), 0);

  // The pty refuses the modem-line ioctl; the settings still succeed.
  EXPECT_TRUE(PlataformaConfiguraLinha(porta));

  termios t;
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B115200));
  EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B115200));
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
  EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD),
            static_cast<tcflag_t>(CLOCAL | CREAD));
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_iflag & (IXON | ICRNL | ISTRIP), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  // Flow control is not the line settings' business.
  EXPECT_NE(t.c_cflag & CRTSCTS, 0u);
  EXPECT_NE(t.c_iflag & IXOFF, 0u);
  EXPECT_TRUE(PlataformaFechaPorta(porta));
}

TEST(ConfiguracaoLinha, FalhaForaDeUmaPorta) {
  EXPECT_FALSE(PlataformaConfiguraLinha(kSemPorta));
  EXPECT_FALSE(PlataformaConfiguraTempos(kSemPorta, kTemposNucleo));
  std::uint32_t bits;
  EXPECT_FALSE(PlataformaEstadoModem(kSemPorta, &bits));
  EXPECT_FALSE(PlataformaFechaPorta(kSemPorta));
}

TEST(AberturaPorta, ExclusivaEnquantoAbertaLivreDepoisDeFechada) {
  Pty pty;
  DiretorioTemporario dev;
  ASSERT_FALSE(dev.Caminho().empty());
  // A name in the device directory, as a udev rule or the simulator makes.
  ASSERT_EQ(symlink(pty.Escravo().c_str(), (dev.Caminho() + "/COM3").c_str()),
            0);
  VariavelAmbiente dir("SATQELMO_DEV_DIR", dev.Caminho().c_str());
  const std::string caminho = std::string(PlataformaPrefixoPorta()) + "COM3";

  PortaSerial primeira = PlataformaAbrePorta(caminho.c_str());
  ASSERT_NE(primeira, kSemPorta);
  EXPECT_EQ(PlataformaAbrePorta(caminho.c_str()), kSemPorta);
  EXPECT_EQ(PlataformaAbrePorta(pty.Escravo().c_str()), kSemPorta);
  // The refused opens left the holder's port as it was.
  pty.Escreve("ok");
  ASSERT_TRUE(PlataformaConfiguraLinha(primeira));
  ASSERT_TRUE(PlataformaConfiguraTempos(primeira, kTemposNucleo));
  ASSERT_TRUE(EsperaEntrada(primeira));
  char lido[8];
  EXPECT_EQ(PlataformaLe(primeira, lido, sizeof lido), 2u);
  EXPECT_TRUE(PlataformaFechaPorta(primeira));

  PortaSerial segunda = PlataformaAbrePorta(caminho.c_str());
  EXPECT_NE(segunda, kSemPorta);
  EXPECT_TRUE(PlataformaFechaPorta(segunda));
}

TEST(AberturaPorta, FalhaNoQueNaoEUmTty) {
  DiretorioTemporario dir;
  ASSERT_FALSE(dir.Caminho().empty());
  const std::string arquivo = dir.Caminho() + "/arquivo";
  FILE* f = std::fopen(arquivo.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  for (const std::string& caminho : {dir.Caminho() + "/COM3", arquivo,
                                     dir.Caminho(), std::string("/dev/null")}) {
    SCOPED_TRACE(caminho);
    EXPECT_EQ(PlataformaAbrePorta(caminho.c_str()), kSemPorta);
  }
  EXPECT_EQ(PlataformaAbrePorta(nullptr), kSemPorta);
}

TEST(AberturaPorta, PrefixoSegueODiretorioDeCadaChamada) {
  {
    VariavelAmbiente sem("SATQELMO_DEV_DIR", nullptr);
    EXPECT_STREQ(PlataformaPrefixoPorta(), "/dev/");
  }
  VariavelAmbiente com("SATQELMO_DEV_DIR", "/run/satsim");
  EXPECT_STREQ(PlataformaPrefixoPorta(), "/run/satsim/");
}

TEST(ArvoreSysfs, PortasSaoOsTtysComPaiUSBEmOrdemNatural) {
  SysfsFalso sysfs;
  sysfs.Ativa();
  DispositivoFalso sat;
  sat.tty = "ttyACM10";
  sysfs.AdicionaUSB(sat);
  DispositivoFalso outro;
  outro.idVendor = "1a86";
  outro.idProduct = "55d4";
  outro.tty = "ttyACM2";
  outro.semSerial = true;
  outro.semBcdDevice = true;
  const std::string nomeOutro = sysfs.AdicionaUSB(outro);
  DispositivoFalso semTty;
  semTty.tty = "";
  sysfs.AdicionaUSB(semTty);
  sysfs.AdicionaTtyPlataforma("ttyS0");
  sysfs.AdicionaTtyVirtual("tty0");

  std::vector<DispositivoPorta> lista(3);
  ASSERT_TRUE(PlataformaListaPortas(lista));
  ASSERT_EQ(lista.size(), 2u);

  EXPECT_EQ(lista[0].nomePorta, "ttyACM2");
  EXPECT_TRUE(lista[0].temIdInstancia);
  // No serial number: the device directory's name stands in for it.
  EXPECT_EQ(lista[0].idInstancia, "USB\\VID_1A86&PID_55D4\\" + nomeOutro);
  EXPECT_FALSE(lista[0].temIdHardware);
  EXPECT_TRUE(lista[0].chaveAbre);
  EXPECT_TRUE(lista[0].temNomePorta);

  EXPECT_EQ(lista[1].nomePorta, "ttyACM10");
  EXPECT_TRUE(lista[1].temIdInstancia);
  EXPECT_EQ(lista[1].idInstancia, "USB\\VID_0525&PID_A4A7\\900000001");
  EXPECT_TRUE(lista[1].temIdHardware);
  EXPECT_EQ(lista[1].primeiroIdHardware, "USB\\VID_0525&PID_A4A7&REV_2499");
  EXPECT_TRUE(lista[1].chaveAbre);
  EXPECT_TRUE(lista[1].temNomePorta);
}

TEST(ArvoreSysfs, USBSaoOsDispositivosSemInterfacesEmOrdemNatural) {
  SysfsFalso sysfs;
  sysfs.Ativa();
  DispositivoFalso longo;
  longo.nome = "1-10";
  longo.tty = "ttyACM1";
  longo.serial = std::string(300, 'S');
  longo.bcdDevice = "0100";
  sysfs.AdicionaUSB(longo);
  DispositivoFalso semDescricao;
  semDescricao.nome = "1-2";
  semDescricao.tty = "";
  semDescricao.idVendor = "0525";
  semDescricao.idProduct = "a4a5";
  semDescricao.semProduct = true;
  sysfs.AdicionaUSB(semDescricao);

  std::vector<DispositivoUSB> lista;
  ASSERT_TRUE(PlataformaListaUSB(lista));
  ASSERT_EQ(lista.size(), 2u);

  EXPECT_TRUE(lista[0].temIdDispositivo);
  EXPECT_EQ(lista[0].idDispositivo, "USB\\VID_0525&PID_A4A5\\900000001");
  EXPECT_FALSE(lista[0].temDescricao);
  EXPECT_TRUE(lista[0].temIdHardware);
  EXPECT_EQ(lista[0].primeiroIdHardware, "USB\\VID_0525&PID_A4A5&REV_2499");

  EXPECT_TRUE(lista[1].temIdDispositivo);
  EXPECT_EQ(lista[1].idDispositivo,
            "USB\\VID_0525&PID_A4A7\\" + std::string(300, 'S'));
  EXPECT_TRUE(lista[1].temDescricao);
  EXPECT_EQ(lista[1].primeiroIdHardware, "USB\\VID_0525&PID_A4A7&REV_0100");
}

TEST(ArvoreSysfs, IdsIlegiveisFicamMarcados) {
  SysfsFalso sysfs;
  sysfs.Ativa();
  DispositivoFalso estranho;
  estranho.idProduct = "a4a7x";
  estranho.bcdDevice = "rev";
  sysfs.AdicionaUSB(estranho);
  DispositivoFalso revisaoIlegivel;
  revisaoIlegivel.tty = "ttyACM1";
  revisaoIlegivel.bcdDevice = "24 99";
  sysfs.AdicionaUSB(revisaoIlegivel);

  std::vector<DispositivoPorta> portas;
  ASSERT_TRUE(PlataformaListaPortas(portas));
  ASSERT_EQ(portas.size(), 2u);
  EXPECT_FALSE(portas[0].temIdInstancia);
  EXPECT_FALSE(portas[0].temIdHardware);
  EXPECT_TRUE(portas[1].temIdInstancia);
  EXPECT_FALSE(portas[1].temIdHardware);
}

TEST(ArvoreSysfs, ListasSeguemARaizDeCadaChamada) {
  SysfsFalso um, outro;
  um.AdicionaUSB(DispositivoFalso{});
  std::vector<DispositivoPorta> portas;
  std::vector<DispositivoUSB> usb;

  um.Ativa();
  ASSERT_TRUE(PlataformaListaPortas(portas));
  EXPECT_EQ(portas.size(), 1u);
  outro.Ativa();
  ASSERT_TRUE(PlataformaListaPortas(portas));
  EXPECT_TRUE(portas.empty());
  ASSERT_TRUE(PlataformaListaUSB(usb));
  EXPECT_TRUE(usb.empty());

  VariavelAmbiente ausente("SATQELMO_SYSFS_ROOT",
                           (outro.Raiz() + "/nada").c_str());
  EXPECT_FALSE(PlataformaListaPortas(portas));
  EXPECT_FALSE(PlataformaListaUSB(usb));
}

// Each lock is recursive for its owner and exclusive between threads, and
// the two are independent: a thread holding one never waits for the other.
TEST(Trava, RecursivaEExclusivaEntreFios) {
  for (Trava trava : {Trava::mapaPortas, Trava::comandos}) {
    const Trava outraTrava =
        trava == Trava::comandos ? Trava::mapaPortas : Trava::comandos;
    PlataformaCriaTravas();
    PlataformaCriaTravas();
    PlataformaEntraTrava(trava);
    PlataformaEntraTrava(trava);
    std::atomic<bool> entrou{false}, entrouNaOutra{false};
    std::thread outro([&] {
      PlataformaEntraTrava(outraTrava);
      entrouNaOutra = true;
      PlataformaSaiTrava(outraTrava);
      PlataformaEntraTrava(trava);
      entrou = true;
      PlataformaSaiTrava(trava);
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(entrouNaOutra);
    EXPECT_FALSE(entrou);
    PlataformaSaiTrava(trava);
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(entrou);
    PlataformaSaiTrava(trava);
    outro.join();
    EXPECT_TRUE(entrou);
  }
}

TEST(Rastro, SoComSATQELMO_TRACE) {
  {
    VariavelAmbiente sem("SATQELMO_TRACE", nullptr);
    testing::internal::CaptureStderr();
    PlataformaRastro("req -> ");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
  VariavelAmbiente com("SATQELMO_TRACE", "1");
  testing::internal::CaptureStderr();
  PlataformaRastro("req -> ");
  PlataformaRastro("000001|ConsultarSAT");
  PlataformaRastro("\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "req -> 000001|ConsultarSAT\n");
}

TEST(Servicos, HoraLocalEmCamposDeCalendario) {
  const HoraLocal h = PlataformaHoraLocal();
  EXPECT_GE(h.ano, 2024);
  EXPECT_GE(h.mes, 1);
  EXPECT_LE(h.mes, 12);
  EXPECT_GE(h.dia, 1);
  EXPECT_LE(h.dia, 31);
  EXPECT_LE(h.hora, 23);
  EXPECT_LE(h.minuto, 59);
  EXPECT_LE(h.segundo, 60);
  EXPECT_GE(h.milissegundo, 0);
  EXPECT_LE(h.milissegundo, 999);
}

TEST(Servicos, SoArquivoRegularAbreENadaEspera) {
  DiretorioTemporario dir;
  ASSERT_FALSE(dir.Caminho().empty());
  const std::string arquivo = dir.Caminho() + "/sat.log";
  const std::string fifo = dir.Caminho() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  // "a+" creates the file and appends; "rb" reads it back.
  for (const char* texto : {"um", "dois"}) {
    std::FILE* f = PlataformaAbreArquivoRegular(arquivo.c_str(), "a+");
    ASSERT_NE(f, nullptr);
    std::fputs(texto, f);
    std::fclose(f);
  }
  std::FILE* f = PlataformaAbreArquivoRegular(arquivo.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char lido[16] = {};
  EXPECT_EQ(std::fread(lido, 1, sizeof lido, f), 6u);
  std::fclose(f);
  EXPECT_STREQ(lido, "umdois");

  // Nobody is on the FIFO's other end: neither mode may wait for one.
  for (const std::string& caminho :
       {fifo, dir.Caminho(), std::string("/dev/null"),
        dir.Caminho() + "/nada/sat.log"})
    for (const char* modo : {"rb", "a+"}) {
      SCOPED_TRACE(caminho + " " + modo);
      EXPECT_EQ(PlataformaAbreArquivoRegular(caminho.c_str(), modo), nullptr);
    }
  EXPECT_EQ(
      PlataformaAbreArquivoRegular((dir.Caminho() + "/nao").c_str(), "rb"),
      nullptr);
  EXPECT_EQ(PlataformaAbreArquivoRegular(nullptr, "rb"), nullptr);
}

TEST(Servicos, SaidaPadraoFechadaNaoLevantaSIGPIPE) {
  // Standard output becomes a pipe nobody reads; SIGPIPE keeps its default
  // action, which would end this process. Nothing is asserted until
  // standard output is back.
  void (*acao)(int) = signal(SIGPIPE, SIG_DFL);
  int canal[2];
  ASSERT_EQ(pipe(canal), 0);
  close(canal[0]);
  std::fflush(stdout);
  const int antiga = dup(STDOUT_FILENO);
  dup2(canal[1], STDOUT_FILENO);
  close(canal[1]);

  PlataformaEscreveSaida("Port: ttyACM0   Serial number: 1\n");
  sigset_t sigpipe, mascara, pendentes;
  sigemptyset(&sigpipe);
  sigaddset(&sigpipe, SIGPIPE);
  pthread_sigmask(SIG_SETMASK, nullptr, &mascara);
  const bool bloqueadoDepois = sigismember(&mascara, SIGPIPE) == 1;
  // A SIGPIPE of the host's own, pending before the write, is left to it.
  pthread_sigmask(SIG_BLOCK, &sigpipe, nullptr);
  pthread_kill(pthread_self(), SIGPIPE);
  PlataformaEscreveSaida("outra\n");
  sigpending(&pendentes);
  const bool doHostFicou = sigismember(&pendentes, SIGPIPE) == 1;
  const timespec zero{0, 0};
  sigtimedwait(&sigpipe, nullptr, &zero);
  pthread_sigmask(SIG_UNBLOCK, &sigpipe, nullptr);

  dup2(antiga, STDOUT_FILENO);
  close(antiga);
  signal(SIGPIPE, acao);
  EXPECT_FALSE(bloqueadoDepois);
  EXPECT_TRUE(doHostFicou);
  EXPECT_EQ(std::ferror(stdout), 0);
}

TEST(Servicos, BlocoDoHostVemZeradoELiberaComFree) {
  auto* bloco = static_cast<unsigned char*>(PlataformaAlocaBlocoHost(4096));
  ASSERT_NE(bloco, nullptr);
  EXPECT_EQ(std::count(bloco, bloco + 4096, 0), 4096);
  free(bloco);
}

TEST(Servicos, CargaDaBibliotecaCorreUmaVezAoCarregar) {
  EXPECT_EQ(carregamentos, 1);
}

}  // namespace
