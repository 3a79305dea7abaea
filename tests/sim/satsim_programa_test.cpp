// The satsim program: its two lines, the link, and its ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include "apoio.h"

namespace {

using namespace std::chrono_literals;
using satsim_teste::Bytes;
using satsim_teste::DiretorioTemporario;

// Plain descriptors with no destructor: each test closes both ends itself. Closing entrada is also
// how a test asks the program to end. The default pid of -1 marks a launch that failed, which the
// ASSERT_GT on pid catches.
struct Processo {
  pid_t pid = -1;
  int entrada = -1;  // the child's standard input
  int saida = -1;    // the child's standard output
};

Processo Lanca(const std::vector<std::string>& argumentos) {
  int in[2];
  int out[2];
  // Close-on-exec keeps these ends out of programs launched later. Without it, a second satsim
  // would inherit the first one's entrada, and closing that in the test would no longer give the
  // first its end of input. The copies dup2 makes in the child lose the flag, so they survive
  // execv.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return {};
  Processo p;
  p.pid = fork();
  if (p.pid == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    // execv wants writable char pointers and a null at the end. The strings behind them, programa
    // and copia, must stay alive and unchanged until the call.
    std::vector<char*> argv;
    std::string programa = SATSIM_PROGRAMA;
    argv.push_back(programa.data());
    std::vector<std::string> copia = argumentos;
    for (auto& a : copia) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(programa.c_str(), argv.data());
    // Reached when execv fails. _exit skips the exit handlers and buffered output copied from the
    // test process, and 127 matches no status the tests expect.
    _exit(127);
  }
  // The parent drops the child's ends; if it kept out[1], reading saida would never see the end of
  // the output after the child is gone.
  close(in[0]);
  close(out[1]);
  p.entrada = in[1];
  p.saida = out[0];
  return p;
}

// One line of the child's output, without its '\n'.
std::string Linha(int fd) {
  std::string linha;
  // Reads a byte at a time so that nothing of the next line is consumed. Each byte has its own
  // five seconds, and an empty read ends the line too, returning what came so far.
  const Bytes b = satsim_teste::LeAte(fd, 1, 5s);
  for (Bytes c = b; !c.empty() && c[0] != '\n';
       c = satsim_teste::LeAte(fd, 1, 5s))
    linha.push_back(static_cast<char>(c[0]));
  return linha;
}

// Waits for the child's end; its exit status, or -1 if still running.
int Termino(pid_t pid) {
  // 500 polls 10 ms apart give the child about five seconds. A child ended by a signal counts as
  // 128, apart from the 0, 1 and 2 the tests expect.
  for (int i = 0; i < 500; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    usleep(10000);
  }
  // A child that would not end is killed and reaped, so it cannot linger into the next tests.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

Bytes LeArquivo(const std::string& caminho) {
  // A file that cannot be opened reads as empty, so the comparison in the test fails instead of
  // throwing.
  std::ifstream f(caminho, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

void EscreveArquivo(const std::string& caminho, const Bytes& bytes) {
  std::ofstream f(caminho, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()),
          static_cast<std::streamsize>(bytes.size()));
}

bool Existe(const std::string& caminho) {
  struct stat st {};
  // lstat looks at the link itself. With stat, a link left behind to a pty already gone would pass
  // for removed.
  return lstat(caminho.c_str(), &st) == 0;
}

TEST(Satsim, EscreveOPtyEOLinkETerminaQuandoAEntradaFecha) {
  DiretorioTemporario dir;
  const std::string link = dir.Caminho() + "/COM3";
  Processo p = Lanca({"--link", link, "--serie", "111222333"});
  ASSERT_GT(p.pid, 0);
  // Each device prints two lines, the pty first and then the link, so the order of these reads
  // matters.
  const std::string pty = Linha(p.saida);
  EXPECT_EQ(pty.rfind("/dev/pts/", 0), 0u) << pty;
  EXPECT_EQ(Linha(p.saida), link);
  char alvo[256] = {};
  // readlink writes no terminator; the zeroed buffer and the byte held back supply it.
  ASSERT_GT(readlink(link.c_str(), alvo, sizeof alvo - 1), 0);
  EXPECT_EQ(pty, alvo);

  const int fd = satsim_teste::AbreCliente(link);
  ASSERT_GE(fd, 0);
  satsim_teste::Escreve(
      fd, satsim_teste::QuadroPedido(
              0, satsim_teste::ParaBytes(
                     "000001|ConsultarStatusOperacional|12345678")));
  const Bytes r = satsim_teste::LeQuadro(fd, 5s);
  EXPECT_NE(satsim_teste::ParaTexto(r).find("|111222333|"), std::string::npos);
  close(fd);

  // End of input is a normal way out: status 0, with the link removed.
  close(p.entrada);
  EXPECT_EQ(Termino(p.pid), 0);
  EXPECT_FALSE(Existe(link));
  close(p.saida);
}

TEST(Satsim, GravaCadaQuadroRecebidoAntesDeResponder) {
  DiretorioTemporario dir;
  const std::string link = dir.Caminho() + "/COM3";
  const std::string arquivo = dir.Caminho() + "/quadros";
  // Appended to, not replaced.
  const Bytes antigo = satsim_teste::ParaBytes("antes");
  // Old contents come first, so a program that truncated the file would lose "antes" and fail the
  // comparison below.
  EscreveArquivo(arquivo, antigo);
  Processo p = Lanca({"--link", link, "--grava", arquivo});
  ASSERT_GT(p.pid, 0);
  Linha(p.saida);
  ASSERT_EQ(Linha(p.saida), link);

  const int fd = satsim_teste::AbreCliente(link);
  ASSERT_GE(fd, 0);
  Bytes esperado = antigo;
  Bytes ruim = satsim_teste::QuadroPedido(
      4, satsim_teste::ParaBytes("000007|ConsultarSAT"));
  ruim.back() ^= 0xff;  // not answered, still kept
  const Bytes consulta = satsim_teste::QuadroPedido(
      5, satsim_teste::ParaBytes("000008|ConsultarSAT"));
  satsim_teste::Escreve(fd, ruim);
  satsim_teste::Escreve(fd, consulta);
  // The bad frame gets no answer, so this reply belongs to the second request. Waiting for it
  // orders the check without a sleep.
  ASSERT_FALSE(satsim_teste::LeQuadro(fd, 5s).empty());
  // The reply came, so both frames are already in the file.
  esperado.insert(esperado.end(), ruim.begin(), ruim.end());
  esperado.insert(esperado.end(), consulta.begin(), consulta.end());
  EXPECT_EQ(LeArquivo(arquivo), esperado);
  close(fd);

  close(p.entrada);
  EXPECT_EQ(Termino(p.pid), 0);
  close(p.saida);
}

TEST(Satsim, GravaSemPoderAbrirOArquivoSaiComUm) {
  DiretorioTemporario dir;
  // The folder "falta" does not exist in the new temporary directory, so the file cannot be
  // created.
  Processo p = Lanca({"--grava", dir.Caminho() + "/falta/quadros"});
  ASSERT_GT(p.pid, 0);
  // Waits before closing entrada: the status must come from the failed open, as the end of input
  // would give 0.
  EXPECT_EQ(Termino(p.pid), 1);
  close(p.entrada);
  close(p.saida);
}

TEST(Satsim, SigtermTerminaLimpo) {
  DiretorioTemporario dir;
  const std::string link = dir.Caminho() + "/COM4";
  Processo p = Lanca({"--link", link, "--falha", "silencio"});
  ASSERT_GT(p.pid, 0);
  Linha(p.saida);
  EXPECT_EQ(Linha(p.saida), link);
  EXPECT_TRUE(Existe(link));
  // The child's input is still open here, so the signal alone makes it end, and it must still
  // remove its link.
  kill(p.pid, SIGTERM);
  EXPECT_EQ(Termino(p.pid), 0);
  EXPECT_FALSE(Existe(link));
  close(p.entrada);
  close(p.saida);
}

// The reply text to one request over the client descriptor; empty when
// nothing comes within `limite`.
std::string Pergunta(int fd, uint8_t sequencia, const Bytes& pedido,
                     std::chrono::milliseconds limite = 5s) {
  satsim_teste::Escreve(fd, satsim_teste::QuadroPedido(sequencia, pedido));
  const Bytes r = satsim_teste::LeQuadro(fd, limite);
  // The payload lies between 13 leading bytes and one trailing byte. A shorter frame, or the empty
  // result of a timeout, would put the end of the slice before its start; exactly 14 bytes give an
  // empty payload.
  if (r.size() < 14) return "";
  // The command name is taken from the request without a size check, so pedido must have a second
  // field after a '|'.
  return satsim_teste::TextoDoHost(
      satsim_teste::Campos(std::string(pedido.begin(), pedido.end()))[1],
      Bytes(r.begin() + 13, r.end() - 1));
}

std::string Pergunta(int fd, uint8_t sequencia, std::string_view pedido,
                     std::chrono::milliseconds limite = 5s) {
  return Pergunta(fd, sequencia, satsim_teste::ParaBytes(pedido), limite);
}

TEST(Satsim, VariosDispositivosNumProcessoCadaUmComOSeuStatus) {
  DiretorioTemporario dir;
  const std::string d = dir.Caminho() + "/";
  // Each --status belongs to the --serie before it, and the first device, given none, answers
  // normally. The single --link names the first device; the others count up from it, COM4 to COM6.
  Processo p = Lanca({"--link", d + "COM3", "--serie", "111111111", "--serie",
                      "222222222", "--status", "erro", "--serie", "333333333",
                      "--status", "sem-serie", "--serie", "444444444",
                      "--status", "mudo"});
  ASSERT_GT(p.pid, 0);
  std::vector<std::string> ptys;
  for (const char* link : {"COM3", "COM4", "COM5", "COM6"}) {
    ptys.push_back(Linha(p.saida));
    EXPECT_EQ(Linha(p.saida), d + link);
  }
  // The set drops repeats, so a size of 4 means no two devices share a pty.
  EXPECT_EQ(std::set<std::string>(ptys.begin(), ptys.end()).size(), 4u);

  const std::string pedido = "000001|ConsultarStatusOperacional|12345678";
  std::vector<int> fds;
  for (const char* link : {"COM3", "COM4", "COM5", "COM6"}) {
    fds.push_back(satsim_teste::AbreCliente(d + link));
    ASSERT_GE(fds.back(), 0) << link;
  }
  auto f = satsim_teste::Campos(Pergunta(fds[0], 0, pedido));
  ASSERT_EQ(f.size(), 28u);
  EXPECT_EQ(f[5], "111111111");
  EXPECT_EQ(Pergunta(fds[1], 0, pedido),
            "000001|10099|Erro desconhecido|0000|");
  f = satsim_teste::Campos(Pergunta(fds[2], 0, pedido));
  ASSERT_EQ(f.size(), 28u);
  // The reply keeps its 28 fields; only the serial in it is empty.
  EXPECT_EQ(f[5], "");
  // Silence is the expected result, so the wait is cut to 300 ms rather than the usual five
  // seconds.
  EXPECT_EQ(Pergunta(fds[3], 0, pedido, 300ms), "");
  // The mute one answers the other commands; each keeps its own serial.
  EXPECT_EQ(satsim_teste::Campos(Pergunta(fds[3], 1, "000002|ConsultarSAT"))[1],
            "08000");
  const auto venda = satsim_teste::Campos(
      Pergunta(fds[1], 1,
               satsim_teste::PedidoVenda("000003", "12345678",
                                         satsim_teste::VendaExemplo())));
  ASSERT_EQ(venda.size(), 12u);
  // In field 8 the nine characters from index 25 are the serial. This is the device whose status
  // query fails, so the sale also shows that the failure stays within that command.
  EXPECT_EQ(venda[8].substr(25, 9), "222222222");
  for (int fd : fds) close(fd);

  close(p.entrada);
  EXPECT_EQ(Termino(p.pid), 0);
  for (const char* link : {"COM3", "COM4", "COM5", "COM6"})
    EXPECT_FALSE(Existe(d + link)) << link;
  close(p.saida);
}

TEST(Satsim, EstadoSobreviveAoFimAbruptoEmMeioAsVendas) {
  DiretorioTemporario dir;
  const std::string link = dir.Caminho() + "/COM3";
  const std::string estado = dir.Caminho() + "/sat.estado";
  // Both runs use the same arguments, including "nao-ativado". The second can answer with code
  // "segredo" only if the saved state prevails over that option.
  const std::vector<std::string> argumentos = {
      "--link", link, "--estado-arquivo", estado, "--estado", "nao-ativado"};
  Processo p = Lanca(argumentos);
  ASSERT_GT(p.pid, 0);
  Linha(p.saida);
  ASSERT_EQ(Linha(p.saida), link);
  int fd = satsim_teste::AbreCliente(link);
  ASSERT_GE(fd, 0);
  // The order is needed: activation sets the code "segredo", the association uses it, and the
  // sales then carry the associated signature.
  ASSERT_EQ(satsim_teste::Campos(Pergunta(
                fd, 0, "000001|AtivarSAT|1|segredo|08723218000186|35"))[1],
            "04000");
  ASSERT_EQ(satsim_teste::Campos(
                Pergunta(fd, 0,
                         "000002|AssociarAssinatura|segredo|"
                         "1671611400017208723218000186|" +
                             std::string(satsim_teste::kAssinaturaTeste)))[1],
            "13000");
  const Bytes venda = satsim_teste::PedidoVenda(
      "000002", "segredo",
      satsim_teste::VendaExemplo(satsim_teste::kAssinaturaTeste));
  std::string ultima;
  // Five confirmed sales; ultima ends with the key of the fifth, the least the file must hold
  // after the kill.
  for (uint8_t seq = 1; seq <= 5; ++seq) {
    const auto f = satsim_teste::Campos(Pergunta(fd, seq, venda));
    ASSERT_EQ(f.size(), 12u);
    ultima = f[8];
  }
  // Killed with a sale on its way: the file holds that sale or the one
  // before it, whole.
  satsim_teste::Escreve(fd, satsim_teste::QuadroPedido(6, venda));
  // SIGKILL cannot be caught, so the program gets no chance to save or to remove its link. Reaping
  // it first means the next run finds the owner gone and must take over the stale link.
  kill(p.pid, SIGKILL);
  waitpid(p.pid, nullptr, 0);
  close(fd);
  close(p.entrada);
  close(p.saida);

  Processo q = Lanca(argumentos);
  ASSERT_GT(q.pid, 0);
  Linha(q.saida);
  ASSERT_EQ(Linha(q.saida), link);
  fd = satsim_teste::AbreCliente(link);
  ASSERT_GE(fd, 0);
  const auto f = satsim_teste::Campos(
      Pergunta(fd, 0, "000003|ConsultarUltimaSessaoFiscal|segredo"));
  ASSERT_EQ(f.size(), 12u);
  EXPECT_EQ(f[1], "06000");
  // The six characters from index 34 are the sale number. Zero-padded to one width, they compare
  // as text in number order: less than ultima would mean a confirmed sale was lost, and more than
  // 000006 a sale never sent.
  EXPECT_GE(f[8].substr(34, 6), ultima.substr(34, 6));
  EXPECT_LE(f[8].substr(34, 6), "000006");
  close(fd);
  close(q.entrada);
  EXPECT_EQ(Termino(q.pid), 0);
  close(q.saida);
}

TEST(Satsim, ArquivoDeEstadoIlegivelImpedeOInicio) {
  DiretorioTemporario dir;
  const std::string estado = dir.Caminho() + "/sat.estado";
  // The text stops after the key "serie", with no value, like a file cut off halfway. The program
  // must refuse it rather than start with a new state.
  EscreveArquivo(estado, satsim_teste::ParaBytes("satsim-estado 1\nserie"));
  Processo p = Lanca({"--estado-arquivo", estado});
  ASSERT_GT(p.pid, 0);
  EXPECT_EQ(Termino(p.pid), 1);
  close(p.entrada);
  close(p.saida);
}

TEST(Satsim, SysfsFazAArvoreEOsLinksERemoveAoSair) {
  DiretorioTemporario dir;
  const std::string raiz = dir.Caminho() + "/arvore";
  // Without --serie the devices get default serials that count up: 900004019 on port 1-1 and
  // 900004020 on port 1-2. The loop reads their lines in that same order.
  Processo p = Lanca({"--sysfs", raiz, "--dispositivos", "2"});
  ASSERT_GT(p.pid, 0);
  std::vector<std::string> ptys;
  for (const char* tty : {"ttyACM0", "ttyACM1"}) {
    ptys.push_back(Linha(p.saida));
    EXPECT_EQ(Linha(p.saida), raiz + "/dev/" + tty);
  }
  char alvo[256] = {};
  ASSERT_GT(readlink((raiz + "/dev/ttyACM1").c_str(), alvo, sizeof alvo - 1),
            0);
  EXPECT_EQ(ptys[1], alvo);
  const std::string usb = raiz + "/bus/usb/devices/1-2";
  EXPECT_EQ(satsim_teste::ParaTexto(LeArquivo(usb + "/serial")), "900004020\n");
  EXPECT_EQ(satsim_teste::ParaTexto(LeArquivo(usb + "/idVendor")), "0525\n");
  EXPECT_TRUE(Existe(raiz + "/class/tty/ttyACM0/device"));
  close(p.entrada);
  EXPECT_EQ(Termino(p.pid), 0);
  // The root itself must go too, not just the links and files in it.
  EXPECT_FALSE(Existe(raiz));
  close(p.saida);
}

// A second satsim on the tree a running one serves refuses before it
// touches anything: the serial and every link of the first stay.
TEST(Satsim, SegundoNaMesmaArvoreNaoTocaNada) {
  DiretorioTemporario dir;
  const std::string raiz = dir.Caminho() + "/arvore";
  Processo dono = Lanca({"--sysfs", raiz});
  ASSERT_GT(dono.pid, 0);
  const std::string pty = Linha(dono.saida);
  ASSERT_EQ(Linha(dono.saida), raiz + "/dev/ttyACM0");
  // The serial differs from the owner's default, so any rewrite of the serial file by the second
  // process would show below.
  Processo segundo = Lanca({"--sysfs", raiz, "--serie", "111111111"});
  ASSERT_GT(segundo.pid, 0);
  EXPECT_EQ(Termino(segundo.pid), 1);
  const std::string usb = raiz + "/bus/usb/devices/1-1";
  EXPECT_EQ(satsim_teste::ParaTexto(LeArquivo(usb + "/serial")), "900004019\n");
  for (const std::string& link :
       {raiz + "/class/tty/ttyACM0", usb, usb + ":1.0",
        raiz + "/class/tty/ttyACM0/device", raiz + "/dev/ttyACM0"})
    EXPECT_TRUE(Existe(link)) << link;
  close(segundo.entrada);
  close(segundo.saida);
  // The refused process must not have spoiled the owner's own ending, which still removes the
  // whole tree.
  close(dono.entrada);
  EXPECT_EQ(Termino(dono.pid), 0);
  EXPECT_FALSE(Existe(raiz));
  close(dono.saida);
}

// Links planted in the tree's folder are not followed, and a folder of
// another user's is refused.
TEST(Satsim, SysfsNaoSegueLinksPlantados) {
  DiretorioTemporario dir;
  const std::string raiz = dir.Caminho() + "/arvore";
  const std::string usb = raiz + "/devices/pci0000:00/0000:00:14.0/usb1/1-1";
  ASSERT_EQ(std::system(("mkdir -p " + usb).c_str()), 0);
  const std::string vitima = dir.Caminho() + "/vitima";
  EscreveArquivo(vitima, satsim_teste::ParaBytes("intacto"));
  // The link sits where the program would write the device's serial. If it opened that path and
  // followed the link, "intacto" would be overwritten.
  ASSERT_EQ(symlink(vitima.c_str(), (usb + "/serial").c_str()), 0);
  Processo p = Lanca({"--sysfs", raiz});
  ASSERT_GT(p.pid, 0);
  EXPECT_EQ(Termino(p.pid), 1);
  EXPECT_EQ(satsim_teste::ParaTexto(LeArquivo(vitima)), "intacto");
  close(p.entrada);
  close(p.saida);

  // Giving a folder to another user takes root, so this half is skipped for ordinary users. The
  // folder is open to write for root anyway, so the refusal has to come from its owner.
  if (geteuid() == 0) {
    const std::string alheia = dir.Caminho() + "/alheia";
    ASSERT_EQ(mkdir(alheia.c_str(), 0777), 0);
    ASSERT_EQ(chown(alheia.c_str(), 65534, 65534), 0);
    Processo q = Lanca({"--sysfs", alheia});
    ASSERT_GT(q.pid, 0);
    EXPECT_EQ(Termino(q.pid), 1);
    close(q.entrada);
    close(q.saida);
  }
}

TEST(Satsim, SegundoNoLinkDeUmVivoSaiComUmEDeixaOLink) {
  DiretorioTemporario dir;
  const std::string link = dir.Caminho() + "/COM3";
  Processo dono = Lanca({"--link", link});
  ASSERT_GT(dono.pid, 0);
  const std::string pty = Linha(dono.saida);
  ASSERT_EQ(Linha(dono.saida), link);
  Processo segundo = Lanca({"--link", link, "--serie", "111"});
  ASSERT_GT(segundo.pid, 0);
  EXPECT_EQ(Termino(segundo.pid), 1);
  // The link must still lead to the first one's pty: had the second replaced it and then failed,
  // its name might exist but the target would differ.
  char alvo[256] = {};
  ASSERT_GT(readlink(link.c_str(), alvo, sizeof alvo - 1), 0);
  EXPECT_EQ(pty, alvo);
  close(segundo.entrada);
  close(segundo.saida);
  close(dono.entrada);
  EXPECT_EQ(Termino(dono.pid), 0);
  EXPECT_FALSE(Existe(link));
  close(dono.saida);
}

TEST(Satsim, OpcaoRuimSaiComDois) {
  // "quebrado" is no known --falha value, unlike "silencio" above. A bad option gives 2, which
  // sets it apart from the 1 of a start that fails on files, links or the tree.
  Processo p = Lanca({"--falha", "quebrado"});
  ASSERT_GT(p.pid, 0);
  EXPECT_EQ(Termino(p.pid), 2);
  close(p.entrada);
  close(p.saida);
}

}  // namespace
