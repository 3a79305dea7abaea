// A separate C host process against a simulated SAT linked as COM3.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "ambiente.h"
#include "sysfs_falso.h"

namespace {

class HostC : public Ambiente {};

TEST_F(HostC, ConsultarSATComOQuadroDoExemplo) {
  auto& sat = Inicia("COM3");
  const std::string comando = std::string(SATQELMO_HOST_C) + " " + SATQELMO_SO;
  std::FILE* saida = popen(comando.c_str(), "r");
  ASSERT_NE(saida, nullptr);
  std::string texto;
  char bloco[512];
  while (std::fgets(bloco, sizeof bloco, saida) != nullptr) texto += bloco;
  ASSERT_EQ(pclose(saida), 0);
  EXPECT_EQ(texto, "000001|08000|SAT em Opera\xe7\xe3o|0000|\n0\n");
  const std::vector<uint8_t> exemplo = {
      0x01, 0x00, 0x00, 0x00, 0x13, 0x00, 0x00, 0x00, '0', '0',
      '0',  '0',  '0',  '1',  '|',  'C',  'o',  'n',  's', 'u',
      'l',  't',  'a',  'r',  'S',  'A',  'T',  0x53};
  ASSERT_EQ(sat.NumeroQuadrosRecebidos(), 1u);
  EXPECT_EQ(sat.QuadrosRecebidos()[0], exemplo);
}

TEST_F(HostC, SaidaPadraoFechadaNaoMataOHostNaBusca) {
  // The search writes its "Port: ..." line on the host's standard output, a
  // pipe whose reading end is closed.
  SysfsFalso sysfs;
  sysfs.Ativa();
  DispositivoFalso d;
  d.tty = "ttyACM0";
  d.serial = "900004019";
  sysfs.AdicionaUSB(d);
  Inicia("ttyACM0");

  int saida[2], erro[2];
  ASSERT_EQ(pipe(saida), 0);
  ASSERT_EQ(pipe(erro), 0);
  close(saida[0]);
  const pid_t filho = fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) {
    // SIGPIPE as a host starts with it, whatever this suite was given.
    signal(SIGPIPE, SIG_DFL);
    dup2(saida[1], STDOUT_FILENO);
    dup2(erro[1], STDERR_FILENO);
    execl(SATQELMO_HOST_C, SATQELMO_HOST_C, SATQELMO_SO, "busca",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(saida[1]);
  close(erro[1]);
  std::string texto;
  char bloco[512];
  ssize_t n;
  while ((n = read(erro[0], bloco, sizeof bloco)) > 0) texto.append(bloco, n);
  close(erro[0]);
  int estado = 0;
  ASSERT_EQ(waitpid(filho, &estado, 0), filho);
  ASSERT_TRUE(WIFEXITED(estado)) << "signal " << WTERMSIG(estado);
  EXPECT_EQ(WEXITSTATUS(estado), 0);
  EXPECT_EQ(texto, "000001|08000|SAT em Opera\xe7\xe3o|0000|\n0\n");
}

TEST_F(HostC, RastroComErroPadraoFechadoNaoMataOHost) {
  // The trace on, its standard error a pipe whose reading end is closed.
  Inicia("COM3");
  int saida[2], erro[2];
  ASSERT_EQ(pipe(saida), 0);
  ASSERT_EQ(pipe(erro), 0);
  close(erro[0]);
  const pid_t filho = fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) {
    signal(SIGPIPE, SIG_DFL);
    setenv("SATQELMO_TRACE", "1", 1);
    dup2(saida[1], STDOUT_FILENO);
    dup2(erro[1], STDERR_FILENO);
    execl(SATQELMO_HOST_C, SATQELMO_HOST_C, SATQELMO_SO,
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(saida[1]);
  close(erro[1]);
  std::string texto;
  char bloco[512];
  ssize_t n;
  while ((n = read(saida[0], bloco, sizeof bloco)) > 0) texto.append(bloco, n);
  close(saida[0]);
  int estado = 0;
  ASSERT_EQ(waitpid(filho, &estado, 0), filho);
  ASSERT_TRUE(WIFEXITED(estado)) << "signal " << WTERMSIG(estado);
  EXPECT_EQ(WEXITSTATUS(estado), 0);
  EXPECT_EQ(texto, "000001|08000|SAT em Opera\xe7\xe3o|0000|\n0\n");
}

}  // namespace
