/*
 * Checks the table that turns a subcommand name and its argument count into a command.
 * ResolveComando is tried with the current names, the older spellings and wrong uses; on failure
 * it returns a null command and fills in the message for the user. The port mapping commands
 * depend on whether the library in use offers that export, so their expected results are worked
 * out at run time.
 */
#include "comandos.h"

#include <gtest/gtest.h>

#include <set>

#include "mapa_portas.h"

namespace satctl {
namespace {

TEST(Comandos, OneSubcommandPerExportWithItsTimeLimit) {
  const struct {
    std::string_view nome, exportacao;
    std::size_t argumentos;
    // In seconds, as compared with limiteSegundos.
    int limite;
  } casos[] = {
      {"consultar", "ConsultarSAT", 0, 2},
      {"status", "ConsultarStatusOperacional", 0, 2},
      {"ativar", "AtivarSAT", 0, 300},
      {"associar", "AssociarAssinatura", 0, 900},
      {"venda", "EnviarDadosVenda", 1, 8},
      {"cancelar", "CancelarUltimaVenda", 2, 10},
      {"logs", "ExtrairLogs", 0, 20},
      {"bloquear", "BloquearSAT", 0, 300},
      {"desbloquear", "DesbloquearSAT", 0, 20},
      {"rede", "ConfigurarInterfaceDeRede", 1, 20},
      {"certificado", "ComunicarCertificadoICPBRASIL", 1, 300},
      {"sessao", "ConsultarNumeroSessao", 1, 20},
      {"ultima-sessao", "ConsultarUltimaSessaoFiscal", 0, 20},
      {"teste", "TesteFimAFim", 1, 20},
      {"trocar-codigo", "TrocarCodigoDeAtivacao", 0, 120},
      {"atualizar", "AtualizarSoftwareSAT", 0, 1800},
  };
  // A set keeps one copy of equal names, so its final size equals the number of rows only if no
  // two subcommands reach the same export.
  std::set<std::string_view> vistos;
  for (const auto& c : casos) {
    std::string erro;
    const Resolucao r = ResolveComando(c.nome, c.argumentos, &erro);
    // ASSERT, since the lines below dereference the command.
    ASSERT_NE(r.comando, nullptr) << c.nome << ": " << erro;
    EXPECT_EQ(r.comando->exportacao, c.exportacao);
    EXPECT_EQ(r.comando->limiteSegundos, c.limite) << c.nome;
    // Under the current names the activation code is not among the arguments.
    EXPECT_FALSE(r.codigoPosicional);
    EXPECT_NE(r.comando->chama, nullptr);
    vistos.insert(r.comando->exportacao);
  }
  EXPECT_EQ(vistos.size(), std::size(casos));
}

// An older spelling may take the activation code as an extra first argument. So enviar-venda with
// 2 arguments resolves to venda, which takes 1, and codigoPosicional tells the caller that the
// code is there.
TEST(Comandos, OlderSpellingsRunTheNewCommands) {
  const struct {
    std::string_view nome;
    std::size_t argumentos;
    std::string_view alvo;
    bool codigoPosicional;
  } casos[] = {
      {"consultar-sat", 0, "consultar", false},
      {"status-operacional", 1, "status", true},
      {"enviar-venda", 2, "venda", true},
      {"sessao", 1, "sessao", false},
  };
  for (const auto& c : casos) {
    std::string erro;
    const Resolucao r = ResolveComando(c.nome, c.argumentos, &erro);
    ASSERT_NE(r.comando, nullptr) << c.nome << ": " << erro;
    EXPECT_EQ(r.comando->nome, c.alvo);
    EXPECT_EQ(r.codigoPosicional, c.codigoPosicional);
  }
}

// The usage line follows the spelling that was typed: enviar-venda keeps its own name and shows
// CODIGO, although it runs venda.
TEST(Comandos, WrongArgumentCountOrUnknownNameSaysSo) {
  const struct {
    std::string_view nome;
    std::size_t argumentos;
    std::string mensagem;
  } casos[] = {
      {"venda", 0, "uso: satctl venda ARQUIVO"},
      {"cancelar", 1, "uso: satctl cancelar CHAVE ARQUIVO"},
      {"sessao", 2, "uso: satctl sessao N"},
      // Without its number, sessao is a usage error (gera-sessao draws one).
      {"sessao", 0, "uso: satctl sessao N"},
      {"consultar", 1, "uso: satctl consultar"},
      {"enviar-venda", 1, "uso: satctl enviar-venda CODIGO ARQUIVO"},
      {"vender", 1, "comando desconhecido: vender"},
  };
  for (const auto& c : casos) {
    std::string erro;
    EXPECT_EQ(ResolveComando(c.nome, c.argumentos, &erro).comando, nullptr);
    EXPECT_EQ(erro, c.mensagem);
  }
}

TEST(Comandos, PortMappingOnlyWhenTheLibraryHasIt) {
  // Taken from the library itself, so the test holds whether or not it has the export.
  const bool tem = ExportacoesMapaPortas() != nullptr;
  std::string erro;
  EXPECT_EQ(ResolveComando("portas", 0, &erro).comando != nullptr, tem);
  if (!tem) {
    // Read before the next lookup, which is given the same string.
    EXPECT_EQ(erro,
              "portas precisa de GetMapaPortasSAT, que esta biblioteca "
              "ainda não tem");
  }
  EXPECT_EQ(ResolveComando("porta", 1, &erro).comando != nullptr, tem);
  // A command that cannot run must be missing from the listing as well, not just refused when
  // called.
  bool listado = false;
  for (const Comando* c : Comandos()) listado = listado || c->nome == "portas";
  EXPECT_EQ(listado, tem);
}

}  // namespace
}  // namespace satctl
