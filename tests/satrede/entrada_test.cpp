// What comes in the front door on its own: a request's framing by its
// Transfer-Encoding, and the fields that must not carry a separator.
#include <gtest/gtest.h>

#include "enquadramento.h"
#include "formulario.h"

namespace satrede {
namespace {

TEST(Enquadramento, TransferEncodingComoORfc9112) {
  const auto C = Enquadramento::certo, M = Enquadramento::malformado,
             N = Enquadramento::naoImplementado;
  struct {
    unsigned versao;
    std::vector<std::string_view> codificacoes;
    bool comprimento;
    Enquadramento esperado;
  } casos[] = {
      {11, {}, false, C},
      {11, {}, true, C},
      {10, {}, true, C},
      {11, {"chunked"}, false, C},
      {11, {"Chunked"}, false, C},
      {11, {" chunked\t"}, false, C},
      {11, {", chunked,"}, false, C},
      {11, {"chunked"}, true, M},         // with Content-Length
      {10, {"chunked"}, false, M},        // in HTTP/1.0
      {11, {"chunked, gzip"}, true, M},   // chunked not the final coding
      {11, {"chunked, gzip"}, false, M},  // nor without Content-Length
      {11, {"gzip"}, false, M},
      {11, {"chunked", "gzip"}, false, M},  // two fields, in order
      {11, {"chunked, chunked"}, false, M},
      {11, {""}, false, M},
      {11, {" , "}, false, M},
      {11, {"gzip, chunked"}, false, N},  // a coding satrede does not undo
      {11, {"gzip", "chunked"}, false, N},
      {11, {"x-novo;q=1, chunked"}, false, N},
      {11, {"chunkedx"}, false, M},
  };
  for (const auto& c : casos) {
    std::string nome;
    for (auto v : c.codificacoes) nome += "[" + std::string(v) + "]";
    EXPECT_EQ(ConfereEnquadramento(c.versao, c.codificacoes, c.comprimento),
              c.esperado)
        << c.versao << " " << nome << " " << c.comprimento;
  }
}

TEST(Formulario, SeparadoresRecusadosOndeMudariamOsCampos) {
  const std::string chave = "CFe" + std::string(44, '3');
  struct {
    const char* funcao;
    Campos campos;
    bool aceito;
  } casos[] = {
      {"cancelarultimavenda",
       {{"chave_cfe", chave}, {"dados_cancelamento", "<a>|</a>"}},
       true},
      {"cancelarultimavenda",
       {{"chave_cfe", "CFeAAA|EXTRA1|EXTRA2"}, {"dados_cancelamento", "x"}},
       false},
      {"cancelarultimavenda",
       {{"chave_cfe", chave + "|X"}, {"dados_cancelamento", "x"}},
       false},
      {"cancelarultimavenda",
       {{"chave_cfe", "CFe" + std::string(43, '3')},
        {"dados_cancelamento", "x"}},
       false},
      {"cancelarultimavenda",
       {{"chave_cfe", "cfe" + std::string(44, '3')},
        {"dados_cancelamento", "x"}},
       false},
      {"cancelarultimavenda",
       {{"chave_cfe", "CFe" + std::string(43, '3') + "a"},
        {"dados_cancelamento", "x"}},
       false},
      {"ativarsat",
       {{"tipo_certificado", "1"}, {"cnpj", "123"}, {"codigo_uf", "35"}},
       true},
      {"ativarsat",
       {{"tipo_certificado", "1"}, {"cnpj", "1|2"}, {"codigo_uf", "35"}},
       false},
      {"ativarsat",
       {{"tipo_certificado", "1"}, {"cnpj", "1\r"}, {"codigo_uf", "35"}},
       false},
      {"associarassinatura",
       {{"sequencia_cnpj", "1\n2"}, {"assinatura_ac", "a"}},
       false},
      {"associarassinatura",
       {{"sequencia_cnpj", "12"}, {"assinatura_ac", "a|b"}},
       true},  // the last parameter
      {"trocarcodigodeativacao",
       {{"novo_codigo_ativacao", "novo|1"}, {"opcao", "1"}},
       false},
      {"trocarcodigodeativacao",
       {{"novo_codigo_ativacao", "novo"},
        {"opcao", "2"},
        {"codigo_emergencia", "e|1"}},
       false},
      {"enviardadosvenda", {{"dados_venda", "<CFe>|</CFe>"}}, true},
      {"testefimafim", {{"dados_venda", "a|b\r\n"}}, true},
      {"configurarinterfacederede", {{"configuracao", "<a>|</a>"}}, true},
      {"comunicarcertificadoicpbrasil", {{"certificado", "a|b"}}, true},
      // A NUL anywhere: in a last parameter, an integer, a name.
      {"enviardadosvenda",
       {{"dados_venda", std::string("<a>\0</a>", 8)}},
       false},
      {"consultarsat", {{std::string("x\0y", 3), "1"}}, false},
      {"consultarsat", {{"outro", std::string("\0", 1)}}, false},
  };
  for (auto& c : casos) {
    c.campos["numero_caixa"] = "1";
    EXPECT_EQ(ConfereCampos(*BuscaFuncao(c.funcao), c.campos).empty(), c.aceito)
        << c.funcao << " " << ConfereCampos(*BuscaFuncao(c.funcao), c.campos);
  }
  Campos nulo{{"numero_caixa", std::string("1\0", 2)}};
  EXPECT_NE(ConfereCampos(*BuscaFuncao("consultarsat"), nulo), "");
}

}  // namespace
}  // namespace satrede
