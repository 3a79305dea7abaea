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

// How the C host ended, and what it wrote on the stream left open.
struct Termino {
  bool saiu = false;  // exited, rather than killed by a signal
  int codigo = -1;
  int sinal = 0;
  std::string texto;
};

enum class Fechado { saida, erro };

// Runs the C host (with `argumento`, when not null) with SIGPIPE as a host
// starts with it, its standard output and error pipes, the reading end of
// the `fechado` one closed; the trace is on when standard error is closed.
Termino RodaHostComPipeFechado(Fechado fechado, const char* argumento) {
  Termino t;
  int saida[2], erro[2];
  if (pipe(saida) != 0 || pipe(erro) != 0) return t;
  int& fechar = fechado == Fechado::saida ? saida[0] : erro[0];
  const int lido = fechado == Fechado::saida ? erro[0] : saida[0];
  close(fechar);
  const pid_t filho = fork();
  if (filho < 0) return t;
  if (filho == 0) {
    signal(SIGPIPE, SIG_DFL);
    if (fechado == Fechado::erro) setenv("SATQELMO_TRACE", "1", 1);
    dup2(saida[1], STDOUT_FILENO);
    dup2(erro[1], STDERR_FILENO);
    execl(SATQELMO_HOST_C, SATQELMO_HOST_C, SATQELMO_SO, argumento,
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(saida[1]);
  close(erro[1]);
  char bloco[512];
  ssize_t n;
  while ((n = read(lido, bloco, sizeof bloco)) > 0) t.texto.append(bloco, n);
  close(lido);
  int estado = 0;
  if (waitpid(filho, &estado, 0) != filho) return t;
  t.saiu = WIFEXITED(estado);
  t.codigo = t.saiu ? WEXITSTATUS(estado) : -1;
  t.sinal = WIFSIGNALED(estado) ? WTERMSIG(estado) : 0;
  return t;
}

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

  const Termino t = RodaHostComPipeFechado(Fechado::saida, "busca");
  ASSERT_TRUE(t.saiu) << "signal " << t.sinal;
  EXPECT_EQ(t.codigo, 0);
  EXPECT_EQ(t.texto, "000001|08000|SAT em Opera\xe7\xe3o|0000|\n0\n");
}

TEST_F(HostC, RastroComErroPadraoFechadoNaoMataOHost) {
  // The trace on, its standard error a pipe whose reading end is closed.
  Inicia("COM3");
  const Termino t = RodaHostComPipeFechado(Fechado::erro, nullptr);
  ASSERT_TRUE(t.saiu) << "signal " << t.sinal;
  EXPECT_EQ(t.codigo, 0);
  EXPECT_EQ(t.texto, "000001|08000|SAT em Opera\xe7\xe3o|0000|\n0\n");
}

}  // namespace
