// The satctl program run as a technician runs it: against its embedded
// simulator, and against simulated SATs on ptys reached by port name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "apoio.h"
#include "arvore_simulada.h"
#include "codigos_saida.h"
#include "comandos.h"
#include "diretorio_privado.h"
#include "mapa_portas.h"
#include "sim/simulador.h"

namespace satctl {
namespace {

// The value on the "rotulo:" line of the output by names, or "(ausente)".
std::string Valor(const std::string& saida, const std::string& rotulo) {
  // Goes line by line and matches only at a line's start. The colon is part of the match, so
  // asking for "mensagem" does not stop at "mensagemErro".
  std::size_t inicio = 0;
  while (inicio < saida.size()) {
    const std::size_t fim = saida.find('\n', inicio);
    // On a last line without a newline fim is npos; the length is then huge and substr cuts it at
    // the end of the text.
    const std::string linha = saida.substr(inicio, fim - inicio);
    if (linha.starts_with(rotulo + ":")) {
      // Skips the padding that aligns the values. A label followed by nothing gives "", which
      // tests can tell from "(ausente)".
      const std::size_t valor = linha.find_first_not_of(' ', rotulo.size() + 1);
      return valor == std::string::npos ? "" : linha.substr(valor);
    }
    // Must come before the step below: npos + 1 wraps to 0 and the search would start over for
    // ever.
    if (fim == std::string::npos) break;
    inicio = fim + 1;
  }
  return "(ausente)";
}

// A file of examples/.
std::string Exemplo(const std::string& nome) {
  // Opened as binary so that the bytes reach the tests unchanged. A file that cannot be opened
  // gives an empty string.
  std::ifstream f(std::string(SATCTL_EXEMPLOS) + "/" + nome, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Gives each test a fresh working directory with a sale in it and a separate temporary directory.
// Roda starts satctl in the first, hands it the second, and checks after the run that the second
// is empty; a test that expects something left there has to call ExecutaSatctl itself.
class Programa : public ::testing::Test {
 protected:
  // Lets the tests name the sale by a relative path, as the runs start inside this directory.
  void SetUp() override { d_.Escreve("venda.xml", Exemplo("venda.xml")); }

  // Each run leaves nothing behind in its temporary directory.
  Execucao Roda(
      const std::vector<std::string>& args,
      const std::vector<std::pair<std::string, std::string>>& ambiente = {}) {
    Execucao r = ExecutaSatctl(args, d_.Caminho(), ambiente, tmp_.Caminho());
    // The message is built only when the check fails, so front() is never called on an empty list.
    EXPECT_TRUE(tmp_.Lista().empty()) << tmp_.Lista().front();
    return r;
  }

  // Working directory of the runs, where relative inputs and -o files live.
  DiretorioTeste d_;
  // Kept apart from d_, whose files would otherwise spoil the check for leftovers.
  DiretorioTeste tmp_;
};

// With no format option the output is one labelled line per field. The message is expected in
// UTF-8 here, although the SAT sends it in Latin-1.
TEST_F(Programa, SimConsultarShowsTheFieldsByNameAndTheStatus) {
  const Execucao r = Roda({"--sim", "consultar"});
  EXPECT_EQ(r.saida, kSaidaSucesso) << r.err;
  EXPECT_EQ(Valor(r.out, "EEEEE"), "08000") << r.out;
  EXPECT_EQ(Valor(r.out, "mensagem"), "SAT em Opera\u00e7\u00e3o");
  EXPECT_EQ(Valor(r.out, "CodigoErro"), "0");
  // Standard error is no terminal here: no live line.
  EXPECT_EQ(r.err, "");
}

TEST_F(Programa, JsonAndBrutoForScripts) {
  const Execucao j = Roda({"--sim", "--json", "consultar"});
  EXPECT_EQ(j.saida, kSaidaSucesso);
  EXPECT_TRUE(j.out.starts_with("{\"numeroSessao\":\"")) << j.out;
  EXPECT_NE(j.out.find("\"EEEEE\":\"08000\",\"mensagem\":\"SAT em "
                       "Opera\u00e7\u00e3o\""),
            std::string::npos)
      << j.out;
  EXPECT_TRUE(j.out.ends_with("\"}\n"));
  // The first newline is also the last byte: one reply is one line, which a script can read as a
  // unit.
  EXPECT_EQ(j.out.find('\n'), j.out.size() - 1);

  // Also shows --sim accepted after the command, and session 7 padded to six digits in the reply.
  const Execucao b = Roda({"consultar", "--sim", "--bruto", "--sessao", "7"});
  EXPECT_EQ(b.saida, kSaidaSucesso);
  // --bruto: the reply's Latin-1 bytes as they came.
  EXPECT_EQ(b.out, "000007|08000|SAT em Opera\xe7\xe3o|0000|\n");
}

TEST_F(Programa, SimStatusAndTheActivationCode) {
  const Execucao certo = Roda({"--sim", "--sim-serie", "123456789", "status"});
  EXPECT_EQ(certo.saida, kSaidaSucesso) << certo.out;
  EXPECT_NE(certo.out.find("123456789"), std::string::npos) << certo.out;

  // --codigo changes only what is sent, not what the simulator expects. The SAT itself refuses, so
  // the exit status is the device's and not that of a usage error.
  const Execucao errado = Roda({"--sim", "--codigo", "errado", "status"});
  EXPECT_EQ(errado.saida, kSaidaDispositivo) << errado.out;

  // Three codes are in play: the simulator expects "abc" and the environment offers "outro".
  // Success is possible only if the environment is passed over.
  const Execucao ambiente =
      Roda({"--sim", "--sim-codigo", "abc", "--bruto", "status"},
           {{"SATQELMO_CODIGO", "outro"}});
  // Under --sim without --codigo the simulator's code is used.
  EXPECT_EQ(ambiente.saida, kSaidaSucesso) << ambiente.out;
}

TEST_F(Programa, SimVendaWritesTheAuthorisedCfe) {
  const Execucao r = Roda({"--sim", "venda", "venda.xml", "-o", "recibo.xml"});
  EXPECT_EQ(r.saida, kSaidaSucesso) << r.out << r.err;
  const std::string cfe = d_.Le("recibo.xml");
  EXPECT_TRUE(cfe.starts_with("<?xml")) << cfe.substr(0, 100);
  EXPECT_NE(cfe.find("<infCFe Id=\"CFe"), std::string::npos);
  const std::size_t fim = cfe.rfind("</CFe>");
  ASSERT_NE(fim, std::string::npos);
  // The 6 is the length of "</CFe>". Only line breaks may follow it, so no other field of the
  // reply has slipped into the file.
  EXPECT_EQ(cfe.find_first_not_of("\r\n", fim + 6), std::string::npos);
  EXPECT_NE(r.err.find("recibo.xml"), std::string::npos);

  // A refused sale has no document, so satctl must say that the file was not written and leave no
  // content under that name.
  const Execucao recusada = Roda(
      {"--sim", "--codigo", "errado", "venda", "venda.xml", "-o", "nada.xml"});
  EXPECT_EQ(recusada.saida, kSaidaDispositivo);
  EXPECT_NE(recusada.err.find("nada.xml n\u00e3o foi gravado"),
            std::string::npos)
      << recusada.err;
  EXPECT_EQ(d_.Le("nada.xml"), "");
}

TEST_F(Programa, SoldButTheFileNotWrittenKeepsTheDocumentAndSaysSo) {
  // A regular file (as the check before the sale requires) that opens for
  // writing and refuses the bytes: the process's OOM score takes numbers
  // only.
  const std::string alvo = "/proc/self/oom_score_adj";
  // A temporary directory of its own, with ExecutaSatctl called directly: Roda would fail on the
  // rescued document, which is what this test wants to find.
  DiretorioTeste resgate;
  const Execucao r = ExecutaSatctl({"--sim", "venda", "venda.xml", "-o", alvo},
                                   d_.Caminho(), {}, resgate.Caminho());
  // A status of its own, since the sale did go through: a caller that took it for an ordinary
  // failure might sell again.
  EXPECT_EQ(r.saida, kSaidaNaoGravado) << r.err;
  // The reply whole on standard output, the document in a file of its own.
  EXPECT_EQ(Valor(r.out, "EEEEE"), "06000") << r.out;
  EXPECT_NE(r.err.find("o documento NÃO foi gravado em " + alvo + "; está em " +
                       resgate.Caminho() + "/satctl-"),
            std::string::npos)
      << r.err;
  // Exactly one file, so the name that follows is certainly the rescued document.
  ASSERT_EQ(resgate.Lista().size(), 1u);
  const std::string cfe = resgate.Le(resgate.Lista().front());
  EXPECT_TRUE(cfe.starts_with("<?xml")) << cfe.substr(0, 100);
  EXPECT_NE(cfe.find("</CFe>"), std::string::npos);
}

TEST_F(Programa, OutputPathsCheckedBeforeAnythingIsSent) {
  ASSERT_EQ(mkdir(d_.Dentro("dev").c_str(), 0700), 0);
  satsim::ConfiguracaoSimulador c;
  // The simulator puts its pty under this name. With SATQELMO_DEV_DIR set to the same directory,
  // "--porta 5" leads to it.
  c.link = d_.Dentro("dev/COM5");
  std::string erro;
  // One simulator serves all the runs of this test and must stay alive to its end: the last query
  // can tell what the earlier runs sent only if it asks the same SAT.
  const auto sim = satsim::Simulador::Inicia(c, &erro);
  ASSERT_NE(sim, nullptr) << erro;
  const std::vector<std::pair<std::string, std::string>> ambiente = {
      {"SATQELMO_DEV_DIR", d_.Dentro("dev")}, {"SATQELMO_CODIGO", "12345678"}};
  const struct {
    std::vector<std::string> args;
    std::string mensagem;
  } casos[] = {
      {{"-o", "falta/recibo.xml"},
       "falta/recibo.xml: arquivo ou diretório não existe"},
      {{"-o", "dev"}, "dev: é um diretório"},
      {{"--log", "falta/log.txt"},
       "falta/log.txt: arquivo ou diretório não existe"},
  };
  for (const auto& caso : casos) {
    // Complete and valid apart from the path under test, so that the path is the one reason left
    // to refuse it.
    std::vector<std::string> args = {"--porta", "5", "venda", "venda.xml"};
    args.insert(args.end(), caso.args.begin(), caso.args.end());
    const Execucao r = Roda(args, ambiente);
    EXPECT_EQ(r.saida, kSaidaLocal) << caso.mensagem;
    // No reply is printed, because no command was sent.
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(caso.mensagem), std::string::npos) << r.err;
  }
  // The check must not create the missing directory either.
  EXPECT_TRUE(d_.Lista("falta").empty());
  // Nothing reached the SAT: it has no fiscal session.
  const Execucao ultima = Roda({"--porta", "5", "ultima-sessao"}, ambiente);
  EXPECT_EQ(Valor(ultima.out, "EEEEE"), "19003") << ultima.out;
}

TEST_F(Programa, OnlyRegularFilesAreWrittenAndADanglingLinkIsLeftAlone) {
  ASSERT_EQ(mkdir(d_.Dentro("dev").c_str(), 0700), 0);
  satsim::ConfiguracaoSimulador c;
  c.link = d_.Dentro("dev/COM5");
  std::string erro;
  const auto sim = satsim::Simulador::Inicia(c, &erro);
  ASSERT_NE(sim, nullptr) << erro;
  const std::vector<std::pair<std::string, std::string>> ambiente = {
      {"SATQELMO_DEV_DIR", d_.Dentro("dev")}, {"SATQELMO_CODIGO", "12345678"}};
  // Made in the working directory, so the runs can name it as "fila".
  ASSERT_EQ(mkfifo(d_.Dentro("fila").c_str(), 0600), 0);
  // A FIFO nobody reads would block the write after the sale was made; a
  // device takes the bytes away: both refused before anything is sent.
  const std::vector<std::string> recusados[] = {
      {"-o", "fila"}, {"--log", "fila"}, {"--log", "/dev/full"}};
  for (const auto& opcao : recusados) {
    std::vector<std::string> args = {"--porta", "5", "venda", "venda.xml"};
    args.insert(args.end(), opcao.begin(), opcao.end());
    const Execucao r = Roda(args, ambiente);
    EXPECT_EQ(r.saida, kSaidaLocal) << opcao[1];
    // The message repeats the path as it was typed, so the text is the same for -o and --log.
    EXPECT_NE(r.err.find(opcao[1] + ": não é um arquivo comum"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
  }
  const Execucao ultima = Roda({"--porta", "5", "ultima-sessao"}, ambiente);
  // The same proof as for the paths above: 19003 means that no fiscal session exists, so none of
  // the refused sales was sent.
  EXPECT_EQ(Valor(ultima.out, "EEEEE"), "19003") << ultima.out;

  // A link to a file not there yet: the check creates nothing and keeps the
  // link; the sale then writes through it.
  ASSERT_EQ(symlink("recibo-real.xml", d_.Dentro("recibo.xml").c_str()), 0);
  const Execucao r = Roda(
      {"--porta", "5", "venda", "venda.xml", "-o", "recibo.xml"}, ambiente);
  EXPECT_EQ(r.saida, kSaidaSucesso) << r.err;
  struct stat estado;
  // lstat looks at the link itself. stat would follow it to the new file and could not show
  // whether the link had been replaced by a regular file.
  ASSERT_EQ(lstat(d_.Dentro("recibo.xml").c_str(), &estado), 0);
  EXPECT_TRUE(S_ISLNK(estado.st_mode));
  // The link's target did not exist before, so finding the document there shows that the bytes
  // went through the link.
  EXPECT_NE(d_.Le("recibo-real.xml").find("<CFe"), std::string::npos);
}

TEST_F(Programa, SaleWithoutAReplyInTimeIsInDoubt) {
  ASSERT_EQ(mkdir(d_.Dentro("dev").c_str(), 0700), 0);
  satsim::ConfiguracaoSimulador c;
  c.link = d_.Dentro("dev/COM5");
  // The simulator stays silent, so the sale is sent but its outcome remains unknown.
  c.falha.modo = satsim::ModoFalha::silencio;
  std::string erro;
  const auto sim = satsim::Simulador::Inicia(c, &erro);
  ASSERT_NE(sim, nullptr) << erro;
  const Execucao r = Roda({"--porta", "5", "venda", "venda.xml"},
                          {{"SATQELMO_DEV_DIR", d_.Dentro("dev")},
                           {"SATQELMO_CODIGO", "12345678"}});
  // Neither success nor a plain transport failure: the SAT may have made the sale, and repeating
  // it could sell twice. The message therefore points to ultima-sessao, which asks the SAT what it
  // last did.
  EXPECT_EQ(r.saida, kSaidaEmDuvida);
  EXPECT_NE(r.err.find("a venda pode ter sido feita"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("satctl ultima-sessao"), std::string::npos);
}

// Both commands go to one simulator because the cancellation names the sale by its key, which only
// the SAT that made the sale knows.
TEST_F(Programa, SaleAndCancellationFromTheExamples) {
  ASSERT_EQ(mkdir(d_.Dentro("dev").c_str(), 0700), 0);
  satsim::ConfiguracaoSimulador c;
  c.link = d_.Dentro("dev/COM6");
  std::string erro;
  const auto sim = satsim::Simulador::Inicia(c, &erro);
  ASSERT_NE(sim, nullptr) << erro;
  const std::vector<std::pair<std::string, std::string>> ambiente = {
      {"SATQELMO_DEV_DIR", d_.Dentro("dev")}, {"SATQELMO_CODIGO", "12345678"}};
  const std::string exemplos = SATCTL_EXEMPLOS;
  const Execucao venda = Roda(
      {"--porta", "6", "venda", exemplos + "/venda.xml", "-o", "recibo.xml"},
      ambiente);
  // Fatal, as the rest depends on the key taken from this reply.
  ASSERT_EQ(venda.saida, kSaidaSucesso) << venda.out << venda.err;
  const std::string chave = Valor(venda.out, "chaveConsulta");
  // The replacement below overwrites exactly 47 characters; a key of another length would leave
  // the XML attribute damaged.
  ASSERT_EQ(chave.size(), 47u) << venda.out;

  // The sample names a placeholder key: the sale's goes in its place.
  std::string cancelamento = Exemplo("cancelamento.xml");
  // The 8 is the length of chCanc=", so ch points at the first character of the key.
  const std::size_t ch = cancelamento.find("chCanc=\"") + 8;
  // When the text is not found, npos + 8 has wrapped around to 7, so the comparison needs the same
  // sum; against plain npos it would always pass.
  ASSERT_NE(ch, std::string::npos + 8);
  cancelamento.replace(ch, 47, chave);
  d_.Escreve("cancelamento.xml", cancelamento);
  // The key is given twice, as an argument and inside the file, and the two agree here.
  const Execucao canc = Roda({"--porta", "6", "cancelar", chave,
                              "cancelamento.xml", "-o", "cancelado.xml"},
                             ambiente);
  EXPECT_EQ(canc.saida, kSaidaSucesso) << canc.out << canc.err;
  EXPECT_EQ(Valor(canc.out, "EEEEE"), "07000");
  const std::string cfeCanc = d_.Le("cancelado.xml");
  EXPECT_NE(cfeCanc.find("chCanc=\"" + chave + "\""), std::string::npos)
      << cfeCanc;
  EXPECT_NE(cfeCanc.find("</CFeCanc>"), std::string::npos);
}

// The older names take the activation code as a positional argument. "errado" is refused by the
// SAT, which shows that the argument is really used and not replaced by the simulator's own code.
TEST_F(Programa, OlderSpellingsStillWork) {
  EXPECT_EQ(Roda({"--sim", "consultar-sat"}).saida, kSaidaSucesso);
  EXPECT_EQ(Roda({"--sim", "status-operacional", "12345678"}).saida,
            kSaidaSucesso);
  EXPECT_EQ(Roda({"--sim", "status-operacional", "errado"}).saida,
            kSaidaDispositivo);
  EXPECT_EQ(Roda({"--sim", "enviar-venda", "12345678", "venda.xml"}).saida,
            kSaidaSucesso);
  // Runs without --sim or a port, as drawing a number needs no SAT.
  const Execucao sessao = Roda({"--bruto", "gera-sessao"});
  EXPECT_EQ(sessao.saida, kSaidaSucesso);
  // The first character that is no digit must be the last one, the newline: the output is the bare
  // number.
  EXPECT_EQ(sessao.out.find_first_not_of("0123456789"), sessao.out.size() - 1)
      << sessao.out;
}

TEST_F(Programa, EachRunDrawsItsOwnSessionNumber) {
  // A set keeps equal numbers once, so a size of 3 at the end means that all three differ.
  std::set<std::string> sessoes;
  for (int i = 0; i < 3; ++i) {
    const Execucao r = Roda({"--sim", "consultar"});
    ASSERT_EQ(r.saida, kSaidaSucesso) << r.err;
    const std::string n = Valor(r.out, "numeroSessao");
    // Small numbers are padded, so 42 would appear as "000042". Zero itself is not drawn.
    EXPECT_EQ(n.size(), 6u) << n;
    EXPECT_NE(n, "000000");
    sessoes.insert(n);
  }
  EXPECT_EQ(sessoes.size(), 3u);
}

TEST_F(Programa, UsageErrors) {
  // The length is given because a plain C string would end at the zero byte: 5 characters for
  // "<CFe>", 1 for the zero and 6 for "</CFe>" make 12.
  d_.Escreve("zero.xml", std::string("<CFe>\0</CFe>", 12));
  const struct {
    std::vector<std::string> args;
    std::string mensagem;
  } casos[] = {
      {{}, "uso: satctl [OP\u00c7\u00d5ES] COMANDO"},
      {{"vender"}, "comando desconhecido: vender"},
      {{"venda"}, "uso: satctl venda ARQUIVO"},
      {{"--bruto", "--json", "consultar"},
       "--bruto e --json n\u00e3o combinam"},
      {{"--sim", "venda", "falta.xml"},
       "falta.xml: arquivo ou diretório não existe"},
      {{"--sim", "venda", "."}, ".: é um diretório"},
      // With no number, sessao is not gera-sessao.
      {{"--sim", "sessao"}, "uso: satctl sessao N"},
      {{"--sim", "venda", "zero.xml"}, "zero.xml: cont\u00e9m um byte zero"},
      {{"--sim", "status", "-o", "x"}, "n\u00e3o se aplica a status"},
      {{"--sim", "sessao", "1000000"},
       "n\u00famero de sess\u00e3o inv\u00e1lido"},
      // No --codigo, no SATQELMO_CODIGO, and standard input is no terminal.
      {{"status"}, "falta o c\u00f3digo de ativa\u00e7\u00e3o"},
      {{"--sim", "trocar-codigo"}, "falta o novo c\u00f3digo"},
      {{"--sim", "trocar-codigo", "--novo-codigo", "n"},
       "falta a confirma\u00e7\u00e3o"},
      {{"--codificacao", "oem", "--sim", "consultar"},
       "--codificacao s\u00f3 existe no Windows"},
  };
  for (const auto& c : casos) {
    const Execucao r = Roda(c.args);
    EXPECT_EQ(r.saida, kSaidaUso) << c.mensagem;
    EXPECT_NE(r.err.find(c.mensagem), std::string::npos) << r.err;
    // This case asks for JSON already, so its standard output is not empty and the checks below do
    // not fit. The size is tested first, which keeps args[1] from being read in the empty case.
    if (c.args.size() == 3 && c.args[1] == "--json") continue;
    EXPECT_EQ(r.out, "");
    // With --json, the same error as one JSON object on standard output.
    std::vector<std::string> json = {"--json"};
    // Goes in front so that it is read as an option whatever the case holds. Each fault is then
    // run a second time and must end with the same status.
    json.insert(json.end(), c.args.begin(), c.args.end());
    const Execucao j = Roda(json);
    EXPECT_EQ(j.saida, kSaidaUso) << c.mensagem;
    EXPECT_TRUE(j.out.starts_with("{\"erro\":\"")) << j.out;
    EXPECT_TRUE(j.out.ends_with("\",\"saida\":2}\n")) << j.out;
    if (!c.args.empty()) {
      EXPECT_NE(j.out.find(c.mensagem), std::string::npos) << j.out;
    }
  }
  // The case skipped above, in the other order: the message names the two options in a fixed order
  // and not as typed.
  const Execucao j = Roda({"--json", "--bruto", "consultar"});
  EXPECT_EQ(j.out,
            "{\"erro\":\"--bruto e --json não combinam\",\"saida\":2}\n");
}

TEST_F(Programa, TransportFailureWhenThePortCannotBeOpened) {
  // The working directory serves as the device directory and holds no COM7, so opening must fail
  // whatever ports the machine has.
  const Execucao r =
      Roda({"--porta", "7", "consultar"}, {{"SATQELMO_DEV_DIR", d_.Caminho()}});
  EXPECT_EQ(r.saida, kSaidaTransporte);
  EXPECT_EQ(Valor(r.out, "EEEEE"), "9999") << r.out;
  // The failure is told in three ways: the exit status, the library's 9999 reply and this error
  // code, which is 0 after a successful exchange.
  EXPECT_EQ(Valor(r.out, "CodigoErro"), "1");
  // The library's message stays; satctl adds the port and the cause.
  EXPECT_EQ(Valor(r.out, "mensagemErro"),
            "Erro ao tentar abrir a porta de comunicacao!!");
  EXPECT_NE(r.err.find("satctl: não abriu a porta COM7 (" + d_.Caminho() +
                       "/COM7): a porta não existe"),
            std::string::npos)
      << r.err;
}

TEST_F(Programa, ThePortOpenCauseInPortuguese) {
  ASSERT_EQ(mkdir(d_.Dentro("dev").c_str(), 0700), 0);
  // An empty device tree, so that the automatic search below finds nothing even on a machine with
  // a real SAT connected.
  ASSERT_EQ(mkdir(d_.Dentro("sys").c_str(), 0700), 0);
  satsim::ConfiguracaoSimulador c;
  c.link = d_.Dentro("dev/COM5");
  std::string erro;
  const auto sim = satsim::Simulador::Inicia(c, &erro);
  ASSERT_NE(sim, nullptr) << erro;
  const std::vector<std::pair<std::string, std::string>> ambiente = {
      {"SATQELMO_DEV_DIR", d_.Dentro("dev")},
      {"SATQELMO_SYSFS_ROOT", d_.Dentro("sys")}};

  // Another program holds the port, as the library holds it.
  const int outro = open(c.link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(outro, 0);
  // An exclusive lock on the open port, taken without waiting. It belongs to this descriptor, so
  // the satctl process finds the port busy.
  ASSERT_EQ(flock(outro, LOCK_EX | LOCK_NB), 0);
  const Execucao ocupada = Roda({"--porta", "COM5", "consultar"}, ambiente);
  // Closing the descriptor also releases the lock, and is done before the checks because the
  // output is already captured.
  close(outro);
  EXPECT_EQ(ocupada.saida, kSaidaTransporte);
  EXPECT_NE(ocupada.err.find("não abriu a porta COM5 (" + c.link +
                             "): a porta está ocupada por outro programa"),
            std::string::npos)
      << ocupada.err;

  // A file that is no serial port.
  d_.Escreve("dev/ttyARQUIVO", "");
  // The file exists and can be opened, so the cause has to come from its not being a terminal
  // device.
  const Execucao arquivo =
      Roda({"--porta", "ttyARQUIVO", "consultar"}, ambiente);
  EXPECT_NE(arquivo.err.find("não é uma porta serial"), std::string::npos)
      << arquivo.err;

  // A device by path, and the automatic search that finds nothing.
  const Execucao caminho =
      Roda({"--porta", d_.Dentro("dev/ttyNADA"), "consultar"}, ambiente);
  // A device given by path is named once, while a COM port above shows both its name and its path
  // in parentheses.
  EXPECT_NE(caminho.err.find("não abriu a porta " + d_.Dentro("dev/ttyNADA") +
                             ": a porta não existe"),
            std::string::npos)
      << caminho.err;
  const Execucao busca = Roda({"consultar"}, ambiente);
  EXPECT_NE(busca.err.find("a busca automática não achou nenhum SAT"),
            std::string::npos)
      << busca.err;

  // Permission denied names the group (root opens anything).
  if (geteuid() == 0) return;
  d_.Escreve("dev/COM8", "");
  // With no permission bits, opening fails for an ordinary user before the kind of file matters;
  // COM8 would otherwise be reported as no serial port.
  ASSERT_EQ(chmod(d_.Dentro("dev/COM8").c_str(), 0), 0);
  const Execucao negada = Roda({"--porta", "8", "consultar"}, ambiente);
  EXPECT_NE(negada.err.find("permissão negada: o usuário precisa do grupo "
                            "dialout"),
            std::string::npos)
      << negada.err;
}

TEST_F(Programa, PortsByNumberByNameAndByPath) {
  ASSERT_EQ(mkdir(d_.Dentro("dev").c_str(), 0700), 0);
  // Each name gets a simulator of its own, which ends with the pass through the loop, before the
  // next one starts.
  for (const std::string link : {"ttyTESTE", "COM5"}) {
    satsim::ConfiguracaoSimulador c;
    c.link = d_.Dentro("dev/" + link);
    std::string erro;
    const auto sim = satsim::Simulador::Inicia(c, &erro);
    ASSERT_NE(sim, nullptr) << erro;
    // The spellings that must reach the same device: "5" and "COM5" for a number; for another
    // name, the bare name under the device directory, the full path, and a path relative to the
    // directory where satctl runs.
    const std::vector<std::string> portas =
        link == "COM5" ? std::vector<std::string>{"5", "COM5"}
                       : std::vector<std::string>{
                             link, d_.Dentro("dev/" + link), "dev/" + link};
    for (const std::string& porta : portas) {
      const Execucao r = Roda({"--porta", porta, "--bruto", "consultar"},
                              {{"SATQELMO_DEV_DIR", d_.Dentro("dev")}});
      EXPECT_EQ(r.saida, kSaidaSucesso) << porta << ": " << r.out << r.err;
    }
  }
}

TEST_F(Programa, TheLibrarysOwnLinesGoToStandardError) {
  // The automatic search finds a SAT in a device tree and prints "Port:
  // ... Serial number: ..."; the JSON on standard output stays whole.
  std::string erro;
  const auto arvore = DiretorioPrivado::Cria(&erro);
  ASSERT_NE(arvore, nullptr) << erro;
  ASSERT_TRUE(arvore->CriaDiretorio("dev", &erro)) << erro;
  // Describes ttyTESTE as a SAT with this serial number. The search reads the tree under "sys" and
  // opens the port under "dev", so the name must be the same in both.
  ASSERT_TRUE(CriaArvoreSat(*arvore, "sys", "ttyTESTE", "900004019", &erro))
      << erro;
  satsim::ConfiguracaoSimulador c;
  c.link = arvore->Dentro("dev/ttyTESTE");
  const auto sim = satsim::Simulador::Inicia(c, &erro);
  ASSERT_NE(sim, nullptr) << erro;
  // No --porta, as only the automatic search makes the library print its line.
  const Execucao r = Roda({"--json", "consultar"},
                          {{"SATQELMO_DEV_DIR", arvore->Dentro("dev")},
                           {"SATQELMO_SYSFS_ROOT", arvore->Dentro("sys")}});
  EXPECT_EQ(r.saida, kSaidaSucesso) << r.out << r.err;
  // A line from the library in front of the object or after it would break one of these two ends.
  EXPECT_TRUE(r.out.starts_with("{") && r.out.ends_with("}\n")) << r.out;
  EXPECT_NE(r.err.find("Port: ttyTESTE   Serial number: 900004019"),
            std::string::npos)
      << r.err;
}

TEST_F(Programa, SimPortMapFindsTheSimulatedSat) {
  // A library without the port map is not a failure here, so the test is skipped and the others
  // still count.
  if (ExportacoesMapaPortas() == nullptr)
    GTEST_SKIP() << "the library has no GetMapaPortasSAT yet";
  const Execucao mapa = Roda({"--sim", "--sim-serie", "123456789", "portas"});
  EXPECT_EQ(mapa.saida, kSaidaSucesso) << mapa.out << mapa.err;
  // The whole table is compared, so an extra port or a stray line would also fail.
  EXPECT_EQ(mapa.out, "numeroSerie  porta\n123456789    COM1\n");
  const Execucao porta =
      Roda({"--sim", "--sim-serie", "123456789", "porta", "123456789"});
  EXPECT_EQ(porta.saida, kSaidaSucesso) << porta.out << porta.err;
  EXPECT_EQ(Valor(porta.out, "porta"), "COM1");
  // No simulated SAT has serial number 1. The search itself worked, so the status is the device's
  // and not a usage error.
  EXPECT_EQ(Roda({"--sim", "porta", "1"}).saida, kSaidaDispositivo);

  // The wrong code: the SAT probed last refused it.
  const Execucao errado = Roda({"--sim", "--codigo", "errado", "portas"});
  EXPECT_EQ(errado.saida, kSaidaDispositivo);
  EXPECT_NE(errado.err.find("satctl: o SAT em COM1, a última porta sondada, "
                            "recusou o código de ativação (10001: "),
            std::string::npos)
      << errado.err;
}

TEST_F(Programa, SecretsAreNeverShownNorLogged) {
  // Distinctive enough that finding it in any output means a leak and not a chance match.
  const std::string codigo = "S3gr3d0x";
  // The same secret by different ways in: accepted as the code, set only in the simulator, as part
  // of a wrong code, sent with a sale, given as the new code, and inside a value that is refused
  // while reading the options.
  const std::vector<std::vector<std::string>> execucoes = {
      {"--sim", "--sim-codigo", codigo, "--codigo", codigo, "--log", "log.txt",
       "status"},
      {"--sim", "--sim-codigo", codigo, "--log", "log.txt", "--json", "status"},
      {"--sim", "--codigo", codigo + "x", "--log", "log.txt", "status"},
      {"--sim", "--codigo", codigo, "--log", "log.txt", "venda", "venda.xml"},
      {"--sim", "--log", "log.txt", "trocar-codigo", "--novo-codigo", codigo,
       "--confirmacao", codigo},
      {"--sim", "--sim-codigo=" + codigo + "|", "status"},
  };
  for (const auto& args : execucoes) {
    // The environment carries the secret as well, so the runs without --codigo are also a test of
    // that source.
    const Execucao r = Roda(args, {{"SATQELMO_CODIGO", codigo}});
    EXPECT_EQ(r.out.find(codigo), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find(codigo), std::string::npos) << r.err;
  }
  // Guards the check below: an empty or missing log would contain no secret and prove nothing.
  ASSERT_NE(d_.Le("log.txt"), "");
  EXPECT_EQ(d_.Le("log.txt").find(codigo), std::string::npos);
}

// --versao: satctl's version and the library's, read off the file that the
// process loaded (its real path, whose name ends in the version).
TEST_F(Programa, VersionOfSatctlAndOfTheLoadedLibrary) {
  const Execucao r = Roda({"--versao"});
  EXPECT_EQ(r.saida, kSaidaSucesso);
  char real[PATH_MAX];
  ASSERT_NE(realpath(SATCTL_BIBLIOTECA, real), nullptr);
  // One macro supplies both versions, so satctl and the library it loads must come from the same
  // release.
  EXPECT_EQ(r.out, "satctl " SATQELMO_VERSAO "\nbiblioteca " SATQELMO_VERSAO
                   ": " +
                       std::string(real) + "\n");
}

TEST_F(Programa, HelpListsEveryCommandAndTheExitStatus) {
  const Execucao r = Roda({"--ajuda"});
  EXPECT_EQ(r.saida, kSaidaSucesso);
  // Goes through the command table itself, so a new command without a help line fails here. The
  // space after the name keeps "porta" from being satisfied by the line for "portas".
  for (const Comando* c : Comandos())
    EXPECT_NE(r.out.find("\n  " + std::string(c->nome) + " "),
              std::string::npos)
        << c->nome;
  // Linux's own: ports by path, the embedded simulator, the variables of
  // the device directory and tree, the trace on standard error; not
  // Windows' output encoding.
  for (const char* texto :
       {"C\u00f3digo de sa\u00edda:", "Exemplos:",
        "satctl --sim venda exemplo.xml -o recibo.xml", "consultar-sat",
        "/dev/ttyUSB0", "--sim-estado", "SATQELMO_DEV_DIR",
        "SATQELMO_SYSFS_ROOT", "SATQELMO_TRACE (rastro na sa\u00edda de erro)"})
    EXPECT_NE(r.out.find(texto), std::string::npos) << texto;
  EXPECT_EQ(r.out.find("--codificacao"), std::string::npos);
}

// The terminal: the code asked without echo, Ctrl-D at the question, and
// Ctrl-C while the live line is on screen.
class Terminal : public Programa {};

TEST_F(Terminal, CtrlDAtTheCodePromptEndsTheLineFirst) {
  // Set when the prompt appears. It keeps the key from being sent again on later calls and tells
  // the test afterwards whether the question was asked.
  bool digitado = false;
  const Execucao r =
      ExecutaNoTerminal({"--sim", "status"}, d_.Caminho(), {}, tmp_.Caminho(),
                        [&](const std::string& tela) -> std::string {
                          // The function receives the screen so far and returns the keys to type.
                          // An empty string types nothing and waits for more output.
                          if (digitado || !tela.ends_with("ativação: "))
                            return "";
                          digitado = true;
                          return "\x04";
                        });
  EXPECT_EQ(r.saida, kSaidaSucesso);
  // Under --sim a missing code is the simulator's: nothing asked.
  EXPECT_FALSE(digitado) << r.out;

  digitado = false;
  // Here the code is really missing. The run ends as a usage error and not a transport one, so the
  // question comes before the port is opened.
  const Execucao pergunta =
      ExecutaNoTerminal({"--porta", "1", "status"}, d_.Caminho(), {},
                        tmp_.Caminho(), [&](const std::string& tela) {
                          // Both returns build a std::string because this lambda declares no
                          // return type: a bare literal in one of them would not compile.
                          if (digitado || !tela.ends_with("ativação: "))
                            return std::string();
                          digitado = true;
                          return std::string("\x04");
                        });
  EXPECT_TRUE(digitado) << pergunta.out;
  EXPECT_EQ(pergunta.saida, kSaidaUso);
  // The line break after the prompt is the point: Ctrl-D echoes none, so satctl must end the line
  // itself or the error would be glued to the question.
  EXPECT_NE(pergunta.out.find("Código de ativação: \r\nsatctl: falta o "
                              "código de ativação"),
            std::string::npos)
      << pergunta.out;
}

TEST_F(Terminal, TheCodeIsNotEchoed) {
  ASSERT_EQ(mkdir(d_.Dentro("dev").c_str(), 0700), 0);
  satsim::ConfiguracaoSimulador c;
  c.link = d_.Dentro("dev/COM5");
  std::string erro;
  const auto sim = satsim::Simulador::Inicia(c, &erro);
  ASSERT_NE(sim, nullptr) << erro;
  bool digitado = false;
  const Execucao r =
      ExecutaNoTerminal({"--porta", "5", "--bruto", "status"}, d_.Caminho(),
                        {{"SATQELMO_DEV_DIR", d_.Dentro("dev")}},
                        tmp_.Caminho(), [&](const std::string& tela) {
                          if (digitado || !tela.ends_with("ativação: "))
                            return std::string();
                          digitado = true;
                          // The newline ends the answer, as the Enter key would.
                          return std::string("12345678\n");
                        });
  EXPECT_EQ(r.saida, kSaidaSucesso) << r.out;
  // The captured text is everything the terminal showed, prompt included, so an echoed code would
  // be found here.
  EXPECT_EQ(r.out.find("12345678"), std::string::npos) << r.out;
  // Result 10000 shows that the typed code reached the SAT and was accepted, so the check above is
  // not met by a run that never read it.
  EXPECT_NE(r.out.find("|10000|"), std::string::npos) << r.out;
}

TEST_F(Terminal, CtrlCClearsTheLiveLine) {
  ASSERT_EQ(mkdir(d_.Dentro("dev").c_str(), 0700), 0);
  satsim::ConfiguracaoSimulador c;
  c.link = d_.Dentro("dev/COM5");
  // A silent SAT keeps satctl waiting long enough for the live line to appear.
  c.falha.modo = satsim::ModoFalha::silencio;
  std::string erro;
  const auto sim = satsim::Simulador::Inicia(c, &erro);
  ASSERT_NE(sim, nullptr) << erro;
  bool interrompido = false;
  const Execucao r = ExecutaNoTerminal(
      {"--porta", "5", "consultar"}, d_.Caminho(),
      {{"SATQELMO_DEV_DIR", d_.Dentro("dev")}}, tmp_.Caminho(),
      [&](const std::string& tela) {
        // Waits until the live line is visible: an earlier Ctrl-C would end the run with nothing
        // to erase.
        if (interrompido || tela.find("aguardando") == std::string::npos)
          return std::string();
        interrompido = true;
        // The terminal turns this byte into SIGINT, just as when the keys are pressed.
        return std::string("\x03");
      });
  EXPECT_TRUE(interrompido) << r.out;
  // The shell's convention for a process ended by a signal; SIGINT is 2, which makes 130.
  EXPECT_EQ(r.saida, 128 + SIGINT) << r.out;
  // The last thing on the terminal erases the line.
  const std::size_t apaga = r.out.rfind("\r\x1b[K");
  // The carriage return goes to the start of the line and the escape sequence clears to its end.
  // The search runs from the back because the live line may have been redrawn several times.
  ASSERT_NE(apaga, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("aguardando", apaga), std::string::npos) << r.out;
  // Checked by hand because this run does not go through Roda; an interrupted run must clean up
  // its temporary files too.
  EXPECT_TRUE(tmp_.Lista().empty());
}

}  // namespace
}  // namespace satctl
