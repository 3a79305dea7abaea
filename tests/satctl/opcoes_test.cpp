/*
 * Checks the way from raw arguments to options that fit a command. LeOpcoes parses and converts
 * the values, and on failure leaves a Portuguese message in erro. ValidaOpcoes runs afterwards,
 * once ResolveComando has found the command, because which options apply and how long a CNPJ must
 * be depend on it. PedeJson looks at the raw arguments by itself, so the output format is known
 * even when parsing fails.
 */
#include "opcoes.h"

#include <gtest/gtest.h>

#include <vector>

namespace satctl {
namespace {

// Starts from a fresh Opcoes on each call, so tests that reuse one object see no values or dadas
// bits from the call before.
bool Le(std::vector<std::string> args, Opcoes* o, std::string* erro) {
  *o = Opcoes{};
  return LeOpcoes(args, o, erro);
}

// Values are accepted both as a separate argument and after '=', and the command is simply the
// first positional argument, wherever the options stand.
TEST(Opcoes, OptionsBeforeAndAfterTheCommand) {
  Opcoes o;
  std::string erro;
  ASSERT_TRUE(Le({"--porta", "COM3", "venda", "--sessao=42", "nota.xml", "-o",
                  "recibo.xml", "--json"},
                 &o, &erro))
      << erro;
  EXPECT_EQ(o.posicionais, (std::vector<std::string>{"venda", "nota.xml"}));
  EXPECT_EQ(o.porta, "COM3");
  EXPECT_EQ(o.sessao, 42);
  EXPECT_EQ(o.saidaDocumento, "recibo.xml");
  // The bits in dadas record only options tied to particular commands: --porta, --sessao and
  // --json were given here too and set none.
  EXPECT_EQ(o.dadas, unsigned{kOpcaoDocumento});
  EXPECT_EQ(o.formato, Formato::json);

  // "--" ends the options; "-" is a file name (standard input).
  ASSERT_TRUE(Le({"teste", "--", "--bruto", "-"}, &o, &erro));
  // After "--", even "--bruto" is a positional argument, so formato keeps its default below.
  EXPECT_EQ(o.posicionais, (std::vector<std::string>{"teste", "--bruto", "-"}));
  EXPECT_EQ(o.formato, Formato::nomes);
}

TEST(Opcoes, ValuesOfTheCommandOptions) {
  Opcoes o;
  std::string erro;
  ASSERT_TRUE(Le(
      {"ativar", "--cnpj", "61.099.008/0001-41", "--uf", "rj", "--tipo", "2"},
      &o, &erro))
      << erro;
  // The punctuation is dropped while reading, leaving the 14 digits.
  EXPECT_EQ(o.cnpj, "61099008000141");
  EXPECT_EQ(o.uf, 33);
  EXPECT_EQ(o.tipo, 2);
  EXPECT_EQ(o.dadas, unsigned{kOpcaoCnpj | kOpcaoUf | kOpcaoTipo});

  // With no options given, these are the defaults of the fresh object, not what the previous call
  // read.
  ASSERT_TRUE(Le({"ativar"}, &o, &erro));
  EXPECT_EQ(o.tipo, 1);  // AC-SAT/SEFAZ certificate
  EXPECT_EQ(o.uf, 35);   // SP

  ASSERT_TRUE(Le({"trocar-codigo", "--opcao=2", "--novo-codigo", "n",
                  "--confirmacao", "c"},
                 &o, &erro));
  EXPECT_EQ(o.opcao, 2);
  EXPECT_EQ(o.novoCodigo, "n");
  EXPECT_EQ(o.confirmacao, "c");

  ASSERT_TRUE(Le(
      {"--sim", "--sim-serie", "123", "--sim-estado", "nao-ativado", "status"},
      &o, &erro));
  EXPECT_TRUE(o.sim);
  EXPECT_EQ(o.simSerie, "123");
  EXPECT_EQ(o.simEstado, "nao-ativado");
}

// Faults that can be seen without knowing the command. An argument after an option that takes a
// value is that value even when it starts with '-', so "--sessao -1" is a bad number and not an
// unknown option. The session limit lies between 999999 and 1000000.
TEST(Opcoes, RefusedWithAMessage) {
  const struct {
    std::vector<std::string> args;
    std::string mensagem;
  } casos[] = {
      {{"--porto", "3"}, "opção desconhecida: --porto"},
      {{"consultar", "--sessao"}, "a opção --sessao precisa de um valor"},
      {{"--sessao", "1000000"}, "valor inválido para --sessao: 1000000"},
      {{"--sessao", "-1"}, "valor inválido para --sessao: -1"},
      {{"--sessao", "12x"}, "valor inválido para --sessao: 12x"},
      {{"--uf", "XX"}, "valor inválido para --uf: XX"},
      {{"--uf", "99"}, "valor inválido para --uf: 99"},
      {{"--tipo", "3"}, "valor inválido para --tipo: 3"},
      {{"--opcao", "0"}, "valor inválido para --opcao: 0"},
      {{"--cnpj", "61A"}, "valor inválido para --cnpj: 61A"},
      {{"--sim-serie", "9a"}, "valor inválido para --sim-serie: 9a"},
      // ArquivoLog's bound, said as such.
      {{"--log", std::string(100, 'l')},
       "--log: o nome tem 100 caracteres; a biblioteca aceita até 99 (dê um "
       "caminho mais curto, relativo ao diretório atual)"},
      {{"--bruto", "--json"}, "--bruto e --json não combinam"},
      {{"--json=sim"}, "a opção --json não leva valor"},
      {{"--codificacao", "latin1"},
       "valor inválido para --codificacao: latin1"},
      // A secret is never repeated in a message.
      {{"--sim-codigo=a|b"}, "valor inválido para --sim-codigo"},
  };
  for (const auto& c : casos) {
    Opcoes o;
    std::string erro;
    EXPECT_FALSE(Le(c.args, &o, &erro)) << c.args[0];
    EXPECT_EQ(erro, c.mensagem);
  }
}

// The scan passes over unknown options and conflicting formats but stops at "--", after which
// "--json" is an ordinary argument.
TEST(Opcoes, JsonAskedForEvenWhenTheOptionsCannotBeRead) {
  const struct {
    std::vector<std::string> args;
    bool json;
  } casos[] = {
      {{"--json", "--porto", "3"}, true},
      {{"consultar", "--bruto", "--json"}, true},
      {{"consultar"}, false},
      {{"--", "--json"}, false},
  };
  for (const auto& c : casos) EXPECT_EQ(PedeJson(c.args), c.json);
}

// The arguments here all parse, and only ValidaOpcoes refuses them. "--cnpj 123" shows the split:
// its digits are readable, but ativar wants 14 of them. associar wants 28, two CNPJs run together,
// and a space between them is ignored.
TEST(Opcoes, CheckedAgainstTheCommand) {
  const struct {
    std::vector<std::string> args;
    // Number of arguments told to ResolveComando, set apart from args: the venda cases say 1
    // without listing a file.
    std::size_t argumentos;
    std::string mensagem;  // empty: accepted
  } casos[] = {
      {{"consultar", "--tipo", "2"},
       0,
       "a opção --tipo não se aplica a consultar"},
      {{"status", "-o", "x"}, 0, "a opção -o não se aplica a status"},
      {{"venda", "--novo-codigo", "n"},
       1,
       "a opção --novo-codigo não se aplica a venda"},
      {{"venda", "-o", "x"}, 1, ""},
      {{"--sim", "--porta", "3", "consultar"},
       0,
       "--sim usa a porta do simulador: não combina com --porta"},
      {{"ativar"}, 0, "ativar precisa de --cnpj"},
      {{"ativar", "--cnpj", "123"}, 0, "--cnpj de ativar deve ter 14 dígitos"},
      {{"ativar", "--cnpj", "61099008000141"}, 0, ""},
      {{"associar", "--cnpj", "1671611400017261099008000141"},
       0,
       "associar precisa de --assinatura"},
      {{"associar", "--assinatura", "SGR", "--cnpj", "61099008000141"},
       0,
       "--cnpj de associar deve ter 28 dígitos"},
      {{"associar", "--assinatura", "SGR", "--cnpj",
        "16716114000172 61099008000141"},
       0,
       ""},
      {{"trocar-codigo", "--opcao", "2"}, 0, ""},
  };
  for (const auto& c : casos) {
    Opcoes o;
    std::string erro;
    // Fatal, because a parsing failure would leave nothing sound to validate and its message could
    // be taken for one of ValidaOpcoes.
    ASSERT_TRUE(Le(c.args, &o, &erro)) << erro;
    const Comando* comando =
        ResolveComando(o.posicionais[0], c.argumentos, &erro).comando;
    ASSERT_NE(comando, nullptr);
    // Accepted cases compare erro with the empty string, so text left by an earlier step must not
    // remain.
    erro.clear();
    EXPECT_EQ(ValidaOpcoes(o, *comando, &erro), c.mensagem.empty())
        << c.args[0];
    EXPECT_EQ(erro, c.mensagem);
  }
}

// Letters match in either case. A code must be exactly two digits and belong to a state, so "035"
// and "10" both give 0, the answer for no state.
TEST(Opcoes, StatesByLettersOrByCode) {
  EXPECT_EQ(CodigoUf("SP"), 35);
  EXPECT_EQ(CodigoUf("sp"), 35);
  EXPECT_EQ(CodigoUf("35"), 35);
  EXPECT_EQ(CodigoUf("DF"), 53);
  EXPECT_EQ(CodigoUf("11"), 11);
  EXPECT_EQ(CodigoUf("035"), 0);
  EXPECT_EQ(CodigoUf("S"), 0);
  EXPECT_EQ(CodigoUf("10"), 0);
}

}  // namespace
}  // namespace satctl
