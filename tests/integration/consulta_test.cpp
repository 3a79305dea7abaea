// The query exchange through the real library, the termios layer and a
// simulated SAT on a pty.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>

#include "ambiente.h"

namespace {

const std::string kTempoEsgotado =
    "Timeout na comunica\xe7\xe3o com o equipamento.";
const std::string kFalhaPorta = "Erro ao tentar abrir a porta de comunicacao!!";

using namespace std::chrono_literals;

class ConsultaTeste : public Ambiente {};

// Runs `f` on a thread of its own and tells whether it returned within 10 s.
// A call held by the FIFO at `fifo` is let go after that (the FIFO opened
// from this side, drained and closed, over and over), so the suite goes on.
bool TerminaSemPrender(const std::string& fifo,
                       const std::function<void()>& f) {
  std::atomic<bool> terminou{false};
  std::thread fio([&] {
    f();
    terminou = true;
  });
  const auto limite = std::chrono::steady_clock::now() + 10s;
  while (!terminou && std::chrono::steady_clock::now() < limite)
    std::this_thread::sleep_for(10ms);
  const bool aTempo = terminou;
  while (!terminou) {
    const int fd = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    char bytes[65536];
    while (fd >= 0 && read(fd, bytes, sizeof bytes) > 0) {
    }
    std::this_thread::sleep_for(10ms);
    if (fd >= 0) close(fd);
  }
  fio.join();
  return aTempo;
}

TEST_F(ConsultaTeste, ConsultarSATIdaEVoltaComOQuadroExato) {
  auto& sat = Inicia("COM3");
  EXPECT_EQ(lib_.AbreSerialSAT(3, 0, 0, 0, 0), 0);
  std::string resposta = lib_.ConsultarSAT(1);
  const std::string inicio = "000001|08000|SAT em Opera\xe7\xe3o|";
  EXPECT_EQ(resposta.substr(0, inicio.size()), inicio);
  EXPECT_EQ(lib_.Codigo(), 0);
  EXPECT_EQ(lib_.Mensagem(), resposta);
  auto quadros = sat.QuadrosRecebidos();
  ASSERT_EQ(quadros.size(), 1u);
  EXPECT_EQ(quadros[0], QuadroRequisicao("000001|ConsultarSAT", 0));
  EXPECT_EQ(quadros[0].back(), 0x53);

  // The port stays open; the next frame carries the next sequence number.
  lib_.ConsultarSAT(2);
  quadros = sat.QuadrosRecebidos();
  ASSERT_EQ(quadros.size(), 2u);
  EXPECT_EQ(quadros[1], QuadroRequisicao("000002|ConsultarSAT", 1));
}

TEST_F(ConsultaTeste, StatusOperacionalTrazONumeroDeSerieNoSextoCampo) {
  satsim::ConfiguracaoSimulador c;
  c.dispositivo.numeroSerie = "123456789";
  Inicia("COM3", c);
  lib_.AbreSerialSAT(3, 0, 0, 0, 0);
  std::string resposta = lib_.ConsultarStatusOperacional(7, "12345678");
  EXPECT_EQ(lib_.Codigo(), 0);
  EXPECT_EQ(lib_.Mensagem(), "");
  std::vector<std::string> campos;
  std::size_t pos = 0, barra;
  while ((barra = resposta.find('|', pos)) != std::string::npos) {
    campos.push_back(resposta.substr(pos, barra - pos));
    pos = barra + 1;
  }
  ASSERT_GT(campos.size(), 6u);
  EXPECT_EQ(campos[0], "000007");
  EXPECT_EQ(campos[1], "10000");
  EXPECT_EQ(campos[5], "123456789");

  resposta = lib_.ConsultarStatusOperacional(8, "errado");
  EXPECT_EQ(resposta.substr(0, 13), "000008|10001|");
}

TEST_F(ConsultaTeste, DispositivoMudoDaTempoEsgotado) {
  satsim::ConfiguracaoSimulador c;
  c.falha.modo = satsim::ModoFalha::silencio;
  Inicia("COM3", c);
  lib_.AbreSerialSAT(3, 0, 0, 0, 0);
  EXPECT_EQ(std::string(lib_.ConsultarSAT(1)), "000001|9999|" + kTempoEsgotado);
  EXPECT_EQ(lib_.Codigo(), 32768);
  EXPECT_EQ(lib_.Mensagem(), kTempoEsgotado);
}

TEST_F(ConsultaTeste, PortaQueNaoExiste) {
  lib_.AbreSerialSAT(4, 0, 0, 0, 0);
  EXPECT_EQ(std::string(lib_.ConsultarSAT(1)), "000001|9999|" + kFalhaPorta);
  EXPECT_EQ(lib_.Codigo(), 1);
}

TEST_F(ConsultaTeste, PortaPresaPorOutroProcesso) {
  Inicia("COM3");
  int canal[2];
  ASSERT_EQ(pipe(canal), 0);
  // The child only makes system calls: another thread may hold malloc's lock.
  const std::string caminho = dev_ + "/COM3";
  const pid_t filho = fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) {
    int fd = open(caminho.c_str(), O_RDWR | O_NOCTTY);
    char pronto = (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) ? 'y' : 'n';
    [[maybe_unused]] auto w = write(canal[1], &pronto, 1);
    pause();  // holds the port until the parent kills it
    _exit(0);
  }
  char pronto = 0;
  ASSERT_EQ(read(canal[0], &pronto, 1), 1);
  ASSERT_EQ(pronto, 'y');
  lib_.AbreSerialSAT(3, 0, 0, 0, 0);
  EXPECT_EQ(std::string(lib_.ConsultarSAT(1)), "000001|9999|" + kFalhaPorta);
  EXPECT_EQ(lib_.Codigo(), 1);
  close(canal[1]);
  close(canal[0]);
  kill(filho, SIGKILL);
  waitpid(filho, nullptr, 0);
  // Released, the port opens.
  EXPECT_EQ(std::string(lib_.ConsultarSAT(2)).substr(0, 13), "000002|08000|");
}

TEST_F(ConsultaTeste, LogNoFormatoExato) {
  Inicia("COM3");
  std::ofstream("satqelmo.ini") << "GeraArqLog = 1\r\nNomeArqLog = sat.log\r\n";
  lib_.AbreSerialSAT(3, 0, 0, 0, 0);
  const std::string resposta = lib_.ConsultarStatusOperacional(5, "12345678");
  const std::string log = LeArquivo("sat.log");
  const std::regex prefixo(R"(\n\d\d/\d\d/\d{4} \d\d:\d\d:\d\d:[0-9 ]{3} )");
  std::vector<std::string> textos;
  std::sregex_token_iterator it(log.begin(), log.end(), prefixo, -1), fim;
  for (++it; it != fim; ++it) textos.push_back(*it);
  // Everything before the first prefix is empty: the file starts with one.
  EXPECT_TRUE(std::regex_search(log.substr(0, 25), prefixo));
  const std::vector<std::string> esperado = {
      "porta: ", dev_ + "/COM3", "\r\n",
      "000005|ConsultarStatusOperacional|********",
      // A pty has no modem lines.
      "GetCommModemStatus() Failed!\r\n", resposta};
  EXPECT_EQ(textos, esperado);
  EXPECT_EQ(log.find("12345678"), std::string::npos);
}

TEST_F(ConsultaTeste, FifoComoSatqelmoIniNaoPrendeOComando) {
  // Nobody ever writes the FIFO: an open that waited for a writer would hold
  // the first log entry, before anything is sent.
  auto& sat = Inicia("COM3");
  ASSERT_EQ(mkfifo("satqelmo.ini", 0600), 0);
  lib_.AbreSerialSAT(3, 0, 0, 0, 0);
  std::string resposta;
  EXPECT_TRUE(TerminaSemPrender("satqelmo.ini",
                                [&] { resposta = lib_.ConsultarSAT(1); }));
  EXPECT_EQ(resposta.substr(0, 13), "000001|08000|");
  EXPECT_EQ(lib_.Codigo(), 0);
  EXPECT_EQ(sat.NumeroQuadrosRecebidos(), 1u);
}

TEST_F(ConsultaTeste, FifoSemLeitorComoLogNaoPrendeOComando) {
  // One entry, the request with its certificate, is far more than a pipe
  // holds: writing it into a FIFO nobody reads would never end.
  Inicia("COM3");
  ASSERT_EQ(mkfifo("sat.log", 0600), 0);
  lib_.ArquivoLog("sat.log");
  lib_.AbreSerialSAT(3, 0, 0, 0, 0);
  const std::string certificado(256 << 10, 'C');
  std::string resposta;
  EXPECT_TRUE(TerminaSemPrender("sat.log", [&] {
    lib_.ComunicarCertificadoICPBRASIL(1, "12345678", certificado.c_str());
    resposta = lib_.ConsultarSAT(2);
  }));
  EXPECT_EQ(resposta.substr(0, 13), "000002|08000|");
  EXPECT_EQ(lib_.Codigo(), 0);
}

// Once loaded the library stays: an unload neither closes the port nor
// loses the state, and a later load gets the same instance.
TEST_F(ConsultaTeste, DescarregarNaoFechaAPortaENemTiraABiblioteca) {
  Inicia("COM3");
  lib_.AbreSerialSAT(3, 0, 0, 0, 0);
  lib_.ConsultarSAT(1);
  int fd = open((dev_ + "/COM3").c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
  char* const reply = lib_.ConsultarSAT(2);
  dlclose(lib_.modulo);
  lib_.modulo = nullptr;
  // Still held, still mapped: the reply buffer reads as before.
  EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(std::string(reply).substr(0, 13), "000002|08000|");

  Biblioteca outra;
  ASSERT_TRUE(outra.Carrega(diretorio_));
  // Carrega closes the port for the test: the same instance, so the port
  // the earlier load held is released by it.
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(outra.ConsultarSAT, lib_.ConsultarSAT);
  close(fd);
  EXPECT_EQ(std::string(outra.ConsultarSAT(3)).substr(0, 13), "000003|08000|");
  lib_ = outra;
}

// A host thread is inside a command of 1.5 s when another unloads the
// library: the command ends normally and the host lives.
TEST_F(ConsultaTeste, DescarregarDuranteUmComandoNaoDerrubaOHospede) {
  satsim::ConfiguracaoSimulador c;
  c.falha.modo = satsim::ModoFalha::atraso;
  c.falha.atrasoMs = 1500;
  Inicia("COM3", std::move(c));
  lib_.AbreSerialSAT(3, 0, 0, 0, 0);
  void* segunda = dlopen(SATQELMO_SO, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(segunda, nullptr);
  std::string resposta;
  std::thread fio([&] { resposta = lib_.ConsultarSAT(1); });
  std::this_thread::sleep_for(500ms);
  dlclose(segunda);
  dlclose(lib_.modulo);
  fio.join();
  EXPECT_EQ(resposta.substr(0, 13), "000001|08000|");
  EXPECT_EQ(lib_.Codigo(), 0);
  ASSERT_TRUE(lib_.Carrega(diretorio_));
}

TEST_F(ConsultaTeste, CloseSerialLiberaAPorta) {
  Inicia("COM3");
  lib_.AbreSerialSAT(3, 0, 0, 0, 0);
  lib_.ConsultarSAT(1);
  EXPECT_NE(lib_.CloseSerial(), 0);
  EXPECT_EQ(lib_.CloseSerial(), 0);
  int fd = open((dev_ + "/COM3").c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(fd);
}

TEST_F(ConsultaTeste, DiretorioDeDispositivosLongoAbreAPorta) {
  // Far beyond 64 bytes, well within the system's path length.
  const std::string sub = std::string(200, 'd') + "/" + std::string(200, 'e');
  ASSERT_EQ(mkdir((dev_ + "/" + std::string(200, 'd')).c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dev_ + "/" + sub).c_str(), 0755), 0);
  Inicia(sub + "/COM3");
  setenv("SATQELMO_DEV_DIR", (dev_ + "/" + sub).c_str(), 1);
  lib_.AbreSerialSAT(3, 0, 0, 0, 0);
  EXPECT_EQ(std::string(lib_.ConsultarSAT(1)).substr(0, 13), "000001|08000|");
  EXPECT_EQ(lib_.Codigo(), 0);
}

TEST_F(ConsultaTeste, CaminhoQueNaoCabeNaoAbreEOLogDizPorque) {
  // A path of PATH_MAX - 1 characters is tried; one more is not, and the log
  // says why.
  lib_.ArquivoLog("sat.log");
  lib_.AbreSerialSAT(3, 0, 0, 0, 0);
  for (std::size_t tamanho :
       {std::size_t{PATH_MAX - 1}, std::size_t{PATH_MAX}}) {
    SCOPED_TRACE(tamanho);
    const std::string diretorio =
        "/" + std::string(tamanho - std::strlen("//COM3"), 'd');
    setenv("SATQELMO_DEV_DIR", diretorio.c_str(), 1);
    std::remove("sat.log");
    lib_.ConsultarSAT(1);
    EXPECT_EQ(lib_.Codigo(), 1);
    const std::string log = LeArquivo("sat.log");
    const std::string caminho = diretorio + "/COM3";
    ASSERT_EQ(caminho.size(), tamanho);
    const std::string linha = "Porta n\xe3o aberta: o caminho passa de " +
                              std::to_string(PATH_MAX - 1) +
                              " bytes: " + caminho + "\r\n";
    if (tamanho < PATH_MAX) {
      EXPECT_NE(log.find("porta: "), std::string::npos);
      EXPECT_EQ(log.find(linha), std::string::npos);
    } else {
      EXPECT_EQ(log.find("porta: "), std::string::npos);
      EXPECT_NE(log.find(linha), std::string::npos);
    }
  }
}

}  // namespace
