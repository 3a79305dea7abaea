/*
 * A fixed table says, for each path segment a client can call, which export runs, with which
 * fields, and under which limits. BuscaFuncao scans it, and FuncaoStatus goes through the same
 * lookup. FuncaoResolucao keeps its entry outside the table, so the lookup can't return it.
 * CampoResposta is independent of the table and cuts one field out of a reply.
 */
#include "funcoes.h"

#include <cstdint>

namespace satrede {
namespace {

// Leaves tipo and the bounds at their defaults, so a text field carries 0 and 0 there, which are
// no limits on it.
constexpr CampoFuncao Texto(std::string_view nome) { return {nome}; }
constexpr CampoFuncao Inteiro(std::string_view nome, long long minimo,
                              long long maximo) {
  return {nome, TipoCampo::inteiro, minimo, maximo};
}

// Time limits as the library applies them (its header gives each).
constexpr Funcao kFuncoes[] = {
    {"ativarsat",
     "AtivarSAT",
     {Inteiro("tipo_certificado", INT32_MIN, INT32_MAX), Texto("cnpj"),
      Inteiro("codigo_uf", INT32_MIN, INT32_MAX)},
     3,
     true,
     300000,
     false},
    {"comunicarcertificadoicpbrasil",
     "ComunicarCertificadoICPBRASIL",
     {Texto("certificado")},
     1,
     true,
     300000,
     false},
    {"enviardadosvenda",
     "EnviarDadosVenda",
     {Texto("dados_venda")},
     1,
     false,
     8000,
     true},
    {"cancelarultimavenda",
     "CancelarUltimaVenda",
     {Texto("chave_cfe"), Texto("dados_cancelamento")},
     2,
     false,
     10000,
     true},
    {"consultarsat", "ConsultarSAT", {}, 0, false, 2000, false},
    {"consultarstatusoperacional",
     "ConsultarStatusOperacional",
     {},
     0,
     false,
     2000,
     false},
    {"consultarultimasessaofiscal",
     "ConsultarUltimaSessaoFiscal",
     {},
     0,
     false,
     20000,
     false},
    {"atualizarsoftwaresat",
     "AtualizarSoftwareSAT",
     {},
     0,
     true,
     1800000,
     false},
    {"extrairlogs", "ExtrairLogs", {}, 0, false, 20000, false},
    {"bloquearsat", "BloquearSAT", {}, 0, true, 300000, false},
    {"desbloquearsat", "DesbloquearSAT", {}, 0, true, 20000, false},
    {"testefimafim",
     "TesteFimAFim",
     {Texto("dados_venda")},
     1,
     false,
     20000,
     false},
    {"consultarnumerosessao",
     "ConsultarNumeroSessao",
     {Inteiro("numero_sessao", 0, 999999)},
     1,
     false,
     20000,
     false},
    {"configurarinterfacederede",
     "ConfigurarInterfaceDeRede",
     {Texto("configuracao")},
     1,
     true,
     20000,
     false},
    {"associarassinatura",
     "AssociarAssinatura",
     {Texto("sequencia_cnpj"), Texto("assinatura_ac")},
     2,
     true,
     900000,
     false},
    // codigo_emergencia, wanted with opcao 2 only, is checked apart.
    {"trocarcodigodeativacao",
     "TrocarCodigoDeAtivacao",
     {Texto("novo_codigo_ativacao"), Inteiro("opcao", 1, 2)},
     2,
     true,
     120000,
     false},
};

}  // namespace

// The match is exact and case-sensitive. The pointer leads into the constant table, so it stays
// valid for the program's life and nobody frees it.
const Funcao* BuscaFuncao(std::string_view caminho) {
  for (const Funcao& f : kFuncoes)
    if (f.caminho == caminho) return &f;
  return nullptr;
}

const Funcao& FuncaoStatus() {
  // Dereferenced without a test: the table must keep a row with exactly this path.
  return *BuscaFuncao("consultarstatusoperacional");
}

const Funcao& FuncaoResolucao() {
  static constexpr Funcao kResolucao{
      "resolverduvidas", "ConsultarNumeroSessao", {}, 0, false, 20000, false};
  return kResolucao;
}

// With "a|b||d", n = 1 gives "b", n = 2 gives empty and so does n = 4: an empty field and an
// absent one look the same to the caller.
std::string CampoResposta(const std::string& r, int n) {
  size_t inicio = 0;
  for (int i = 0; i < n; ++i) {
    inicio = r.find('|', inicio);
    if (inicio == std::string::npos) return {};
    ++inicio;
  }
  // In the last field find gives npos; the length is then still at least what remains, and substr
  // stops at the end. After a final '|' inicio equals the size, which substr accepts.
  return r.substr(inicio, r.find('|', inicio) - inicio);
}

}  // namespace satrede
