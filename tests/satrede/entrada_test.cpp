// What comes in the front door on its own: a request's framing by its
// Transfer-Encoding, the fields that must not carry a separator, and the
// checkouts' turns at the device.
#include <gtest/gtest.h>

#include "enquadramento.h"
#include "fila_rodizio.h"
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

// Items are checkout * 100 + arrival.
TEST(FilaRodizio, CaixasEmTurnos) {
  FilaRodizio<int> f;
  for (int i = 1; i <= 4; ++i) f.Poe(1, 100 + i);  // a burst from 1
  f.Poe(2, 201);
  f.Poe(3, 301);
  f.Poe(2, 202);
  EXPECT_EQ(f.Tamanho(), 7u);
  EXPECT_EQ(f.DoCaixa(2), (std::deque<int>{201, 202}));  // a retry's match
  EXPECT_TRUE(f.DoCaixa(9).empty());
  std::vector<int> servidos;
  for (int i = 0; i < 3; ++i) {
    servidos.push_back(f.Frente());
    f.TiraFrente();
  }
  f.Poe(4, 401);  // a latecomer waits one turn of those waiting
  f.Poe(1, 105);
  EXPECT_TRUE(f.Tira(1, 103));   // waited too long
  EXPECT_FALSE(f.Tira(1, 103));  // already out
  EXPECT_FALSE(f.Tira(9, 103));
  f.Poe(6, 601);
  EXPECT_TRUE(f.Tira(6, 601));  // the last of 6: its turn goes too
  for (int x : f.Esvazia()) servidos.push_back(x);
  EXPECT_EQ(servidos,
            (std::vector<int>{101, 201, 301, 102, 202, 401, 104, 105}));
  EXPECT_TRUE(f.Vazia());
  EXPECT_EQ(f.Tamanho(), 0u);
  f.Poe(5, 501);  // and it starts again
  EXPECT_EQ(f.Frente(), 501);
}

}  // namespace
}  // namespace satrede
