// The diagnostic log: entry format, the configuration file, ArquivoLog.
#include "state/log.h"

#include <gtest/gtest.h>

#include <string>

#include "nucleo_teste.h"
#include "satqelmo.h"

namespace {

// Drives the log through GravaLog, CarregaConfigLog, ArquivoLog and the exported commands, then
// reads back the log file or NomeArquivoLog. An empty NomeArquivoLog means the log is off, and in
// that state GravaLog consults "satqelmo.ini" at each entry. Once a name is set it holds until
// ArquivoLog changes it, so the tests call ArquivoLog("") before they load another configuration.
class LogTeste : public NucleoTeste {};

TEST_F(LogTeste, FormatoDaEntrada) {
  ArquivoLog("log.txt");
  // Uses the time the scripted clock starts with. The last number of the time is padded with
  // blanks on the right, so "7" and "999" leave the text in the same column.
  GravaLog("abc");
  r().hora = {31, 12, 2026, 23, 59, 58, 999};
  // An entry begins with its line break instead of ending with one; the "\r\n" here belongs to the
  // text and is kept.
  GravaLog("linha\r\n");
  // The log is written in text mode: each '\n' lands as this platform's
  // line end, a "\r\n" of the text as '\r' and a line end.
  EXPECT_EQ(LeArquivo("log.txt"),
            NoArquivo("\n04/07/2016 09:05:03:7   abc"
                      "\n31/12/2026 23:59:58:999 linha\r\n"));
}

TEST_F(LogTeste, ArquivoDeConfiguracao) {
  struct Caso {
    const char* nome;
    std::string conteudo;
    const char* arquivo;  // "" : the log stays off
  };
  // The switch is looked for first and the name after it, so the reversed order leaves the log
  // off. In the 1024-byte case, 997 fillers, 13 bytes of the first line and 11 of "NomeArqLog="
  // make 1021, which leaves room for just "f.l".
  const Caso casos[] = {
      {"duas linhas CRLF", "GeraArqLog = 1\r\nNomeArqLog = logs/sat.log\r\n",
       "logs/sat.log"},
      {"sem brancos", "GeraArqLog=1\nNomeArqLog=a.log", "a.log"},
      {"valor 0", "GeraArqLog = 0\nNomeArqLog = a.log\n", ""},
      {"valor 10 conta como 1", "GeraArqLog = 10\nNomeArqLog = a.log\n",
       "a.log"},
      {"tab antes do valor", "GeraArqLog =\t1\nNomeArqLog = a.log\n", ""},
      {"nome antes da chave", "NomeArqLog = a.log\nGeraArqLog = 1\n", ""},
      {"chave dentro de outra palavra",
       "[x]\nXGeraArqLogY = 1\nZNomeArqLog = b.log\n", "b.log"},
      {"igual numa linha adiante", "GeraArqLog\n\n=1\nNomeArqLog\n= c.log",
       "c.log"},
      {"sem igual", "GeraArqLog 1\nNomeArqLog a.log\n", ""},
      {"nome cortado no tab", "GeraArqLog=1\nNomeArqLog=d.log\tx\n", "d.log"},
      {"nome cortado na letra acentuada",
       "GeraArqLog=1\nNomeArqLog=sess\xe3o.log\n", "sess"},
      {"brancos no fim ficam", "GeraArqLog=1\nNomeArqLog=e.log  \n", "e.log  "},
      {"nome vazio", "GeraArqLog=1\nNomeArqLog=\n", ""},
      {"nome de 99", "GeraArqLog=1\nNomeArqLog=" + std::string(99, 'n'),
       "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"
       "n"
       "nnnnnnnnnnnnnnnnnnnnnnnnnnn"},
      {"nome de 100 e recusado",
       "GeraArqLog=1\nNomeArqLog=" + std::string(100, 'n'), ""},
      {"so os primeiros 1024 bytes",
       std::string(997, '#') + "GeraArqLog=1\nNomeArqLog=f.log", "f.l"},
      {"chave alem dos 1024 bytes",
       std::string(1020, '#') + "GeraArqLog=1\nNomeArqLog=f.log", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Turns the log off first, so that a name set by the preceding case cannot pass for the result
    // of this one.
    ArquivoLog("");
    EscreveArquivo("satqelmo.ini", c.conteudo);
    CarregaConfigLog();
    EXPECT_STREQ(NomeArquivoLog, c.arquivo);
  }
}

TEST_F(LogTeste, DesligadoLeAConfiguracaoACadaEntrada) {
  EscreveArquivo("satqelmo.ini", "GeraArqLog=0\nNomeArqLog=a.log\n");
  // Written while the switch is 0: the entry is dropped, not kept for later, and is absent from
  // a.log below.
  GravaLog("um");
  EscreveArquivo("satqelmo.ini", "GeraArqLog=1\nNomeArqLog=a.log\n");
  GravaLog("dois");
  // Once on, later edits have no effect.
  EscreveArquivo("satqelmo.ini", "GeraArqLog=1\nNomeArqLog=b.log\n");
  GravaLog("tres");
  EXPECT_EQ(EntradasLog(LeArquivo("a.log")),
            (std::vector<std::string>{"dois", "tres"}));
}

TEST_F(LogTeste, ArquivoLogSubstituiRecusaOuDevolveAoArquivo) {
  ArquivoLog("um-nome-longo.log");
  // The shorter name must replace the longer one whole, with no tail of it left in the buffer.
  ArquivoLog("b.log");
  EXPECT_STREQ(NomeArquivoLog, "b.log");
  // 100 characters are refused and the name in force stays; 99 is the longest that is accepted.
  ArquivoLog(std::string(100, 'x').c_str());
  EXPECT_STREQ(NomeArquivoLog, "b.log");
  ArquivoLog(std::string(99, 'x').c_str());
  EXPECT_EQ(std::string(NomeArquivoLog), std::string(99, 'x'));
  EscreveArquivo("satqelmo.ini", "GeraArqLog=1\nNomeArqLog=ini.log\n");
  // A name is already set, so the configuration file is not consulted and this entry does not
  // reach ini.log.
  GravaLog("ainda no nome dado");
  ArquivoLog("");
  GravaLog("agora no ini");
  EXPECT_EQ(EntradasLog(LeArquivo("ini.log")),
            std::vector<std::string>{"agora no ini"});
  // Null acts like the empty text: the name is cleared.
  ArquivoLog(nullptr);
  EXPECT_STREQ(NomeArquivoLog, "");
}

TEST_F(LogTeste, DiretorioInexistenteNaoAtrapalhaOComando) {
  // The file cannot be created in a missing directory; the command must still return its reply.
  ArquivoLog("nao/existe/log.txt");
  AbreSerialSAT(3, 0, 0, 0, 0);
  Responde("000001|08000|ok|");
  EXPECT_STREQ(ConsultarSAT(1), "000001|08000|ok|");
}

TEST_F(LogTeste, TrocaQueFalhaLogaARespostaDeErroDuasVezes) {
  LigaLog();
  AbreSerialSAT(3, 0, 0, 0, 0);
  // No reply is scripted, so the exchange runs into its time limit.
  ConsultarStatusOperacional(7, "x");
  auto log = Log();
  const std::string erro =
      "000007|9999|Timeout na comunica\xe7\xe3o com o equipamento.";
  // Guards the two subtractions below, which would wrap around on an empty vector.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 1], erro);
  EXPECT_EQ(log[log.size() - 2], erro);
}

TEST_F(LogTeste, PortaQueNaoAbreLogaNaOrdem) {
  LigaLog();
  AbreSerialSAT(9, 0, 0, 0, 0);
  ConsultarSAT(1);
  const std::string erro =
      "000001|9999|Erro ao tentar abrir a porta de comunicacao!!";
  EXPECT_EQ(Log(), (std::vector<std::string>{"porta: ", "\\\\.\\COM9", "\r\n",
                                             "Erro ao tentar abrir a porta",
                                             erro, erro}));
}

// Any bytes in "satqelmo.ini" leave a name that fits, or none.
TEST_F(LogTeste, ArquivoDeConfiguracaoQualquer) {
  // A fixed seed makes each run build the same 500 files, so a failure can be repeated.
  Sorteio sorteia(88172645u);
  const std::string pedacos[] = {
      "GeraArqLog", "NomeArqLog", "=",    " ", "1",
      "\r\n",       "\t",         "\xe9", "a", std::string(120, 'n')};
  for (int i = 0; i < 500; ++i) {
    std::string conteudo;
    const int n = static_cast<int>(sorteia(40));
    for (int k = 0; k < n; ++k) conteudo += pedacos[sorteia(10)];
    // About a quarter of the files are cut at 1500 bytes; the min keeps resize from lengthening a
    // shorter one with zeros.
    if (sorteia(4) == 0)
      conteudo.resize(std::min<std::size_t>(conteudo.size(), 1500));
    ArquivoLog("");
    EscreveArquivo("satqelmo.ini", conteudo);
    CarregaConfigLog();
    const std::string nome = NomeArquivoLog;
    EXPECT_LT(nome.size(), 100u);
    for (char c : nome) {
      // The cast matters where char is signed: there a byte such as 0xE9 would compare as a
      // negative number.
      EXPECT_GE(static_cast<unsigned char>(c), 0x20);
      EXPECT_LE(static_cast<unsigned char>(c), 0x7F);
    }
  }
}

}  // namespace
