// The sale and the cancellation checked against the input layout before any
// rule: what a host may not send refused with the code a device gives and a
// message naming the element; what it may send authorised as sent.
#include "sim/documentos/leiaute_entrada.h"

#include <gtest/gtest.h>

#include <chrono>

#include "sat_teste.h"
#include "sim/documentos/arvore_xml.h"

namespace satsim {
namespace {

using satsim_teste::Campos;
using satsim_teste::PedidoVenda;
using satsim_teste::SatDeTeste;

// Takes a sample sale or cancellation known to be valid, changes one fragment by text replacement,
// and sends it through the simulated device to see which code and element the refusal names. A
// fragment that is not found fails an expectation, so that a change to the samples cannot quietly
// leave a case testing the unmodified document. Variants that must pass go the same way and are
// checked for an authorised reply, and the occurrence limits are tried from both sides. The last
// tests skip the device and call the check-digit functions and the XML reader directly.
std::string Troca(std::string xml, std::string_view de, std::string_view para) {
  const size_t p = xml.find(de);
  EXPECT_NE(p, std::string::npos) << de;
  if (p != std::string::npos) xml.replace(p, de.size(), para);
  return xml;
}

struct CasoEntrada {
  std::string nome;
  std::string venda;
  std::string rejeicao;  // field 3
  // For a document in a declared encoding other than UTF-8, this holds the encoding's name instead
  // of an element path.
  std::string elemento;  // at the end of the message; empty: none
};

// Lets GoogleTest print the case by name in a failure, instead of the bytes of its strings.
void PrintTo(const CasoEntrada& c, std::ostream* os) { *os << c.nome; }

// A sale of one item of `quantidade` x `unitario`, with `desconto`.
std::string Item(int n, const std::string& quantidade,
                 const std::string& unitario, const std::string& desconto) {
  // Quantities and prices are passed as text so that a case fixes the exact digits and decimals
  // sent. An empty `desconto` leaves vDesc out altogether, which is not the same as sending it
  // empty.
  return "<det nItem=\"" + std::to_string(n) +
         "\"><prod><cProd>1</cProd><xProd>A</xProd><CFOP>5102</CFOP>"
         "<uCom>un</uCom><qCom>" +
         quantidade + "</qCom><vUnCom>" + unitario +
         "</vUnCom><indRegra>A</indRegra>" +
         (desconto.empty() ? "" : "<vDesc>" + desconto + "</vDesc>") +
         "</prod>" + satsim_teste::ImpostoSimples() + "</det>";
}

// Cuts from the first det up to total, so every item of the sample goes and only `itens` remains.
// Payment and the rest stay as they were, and callers that raise the total have to adjust vMP
// themselves.
std::string ComItens(const std::string& itens) {
  const std::string v = satsim_teste::VendaExemplo();
  const size_t de = v.find("<det ");
  const size_t ate = v.find("<total>");
  return v.substr(0, de) + itens + v.substr(ate);
}

std::vector<CasoEntrada> Casos() {
  // VendaSemFimDaRaiz removes the last 6 characters, exactly "</CFe>", so the sample has to end
  // there with no newline after it.
  const std::string v = satsim_teste::VendaExemplo();
  // Their product is about 10^21, far past 13 integer digits and past what a 64-bit integer holds,
  // so the refusal must come before any wrapped value is used. The next two cases use 1000 x
  // 9000000000.00 = 9 x 10^12, which fits per item, but two items make 1.8 x 10^13, with 14
  // digits. With a discount of 8999999999999.00 each item nets 1.00, so only the sum of products
  // is too large; without it total/vCFe is named.
  const std::string maior = "99999999999.9999", unitario = "9999999999.999";
  // 1999 marks content that may not be there or is not readable, 1001 a required element missing
  // or out of place: in ForaDeOrdem the CNPJ exists but comes after signAC, and ide/CNPJ is named.
  // The literal in ByteDeControle is split after \x01 because a hex escape takes all hex digits
  // that follow, and C, a and f are hex digits.
  return {
      {"NomeDoEmitente", Troca(v, "<IE>", "<xNome>LOJA</xNome><IE>"), "1999",
       "emit/xNome"},
      {"ValorDoItem",
       Troca(v, "<indRegra>A</indRegra></prod>",
             "<indRegra>A</indRegra><vItem>20.00</vItem></prod>"),
       "1999", "det[1]/prod/vItem"},
      {"ValorDoProduto",
       Troca(v, "<vUnCom>10.00</vUnCom>",
             "<vUnCom>10.00</vUnCom><vProd>20.00</vProd>"),
       "1999", "det[1]/prod/vProd"},
      {"TotalDoCFe", Troca(v, "<total>", "<total><vCFe>20.67</vCFe>"), "1999",
       "total/vCFe"},
      {"ElementoDesconhecido", Troca(v, "<dest>", "<foo/><dest>"), "1999",
       "infCFe/foo"},
      {"AtributoDesconhecido",
       Troca(v, "<det nItem=\"1\"", "<det nItem=\"1\" x=\"1\""), "1999",
       "det[1]/@x"},
      {"IdDoHost", Troca(v, "<infCFe ", "<infCFe Id=\"CFe1\" "), "1999",
       "infCFe/@Id"},
      {"VersaoErrada",
       Troca(v, "versaoDadosEnt=\"0.08\"", "versaoDadosEnt=\"0.06\""), "1999",
       "infCFe/@versaoDadosEnt"},
      {"SemVersao", Troca(v, " versaoDadosEnt=\"0.08\"", ""), "1999",
       "infCFe/@versaoDadosEnt"},
      {"Ncm123",
       Troca(v, "<CFOP>5102</CFOP><uCom>un",
             "<NCM>123</NCM><CFOP>5102</CFOP><uCom>un"),
       "1240", "det[1]/prod/NCM"},
      {"CpfComDigitosErrados", Troca(v, "12345678909", "12345678900"), "1999",
       "dest/CPF"},
      {"CnpjDoEmitenteComDigitosErrados",
       Troca(v, "<CNPJ>08723218000186</CNPJ>", "<CNPJ>08723218000187</CNPJ>"),
       "1999", "emit/CNPJ"},
      {"NomeDoConsumidorLongo",
       Troca(v, "</CPF>", "</CPF><xNome>" + std::string(61, 'x') + "</xNome>"),
       "1999", "dest/xNome"},
      {"ForaDeOrdem",
       Troca(Troca(v, "<CNPJ>16716114000172</CNPJ>", ""), "</signAC>",
             "</signAC><CNPJ>16716114000172</CNPJ>"),
       "1001", "ide/CNPJ"},
      {"PisAliqSemVBC",
       Troca(v, "<PIS><PISSN><CST>49</CST></PISSN></PIS>",
             "<PIS><PISAliq><CST>01</CST><pPIS>0.0165</pPIS></PISAliq></PIS>"),
       "1001", "det[1]/imposto/PIS/PISAliq/vBC"},
      {"CstForaDaLista", Troca(v, "<CSOSN>102</CSOSN>", "<CSOSN>101</CSOSN>"),
       "1999", "det[1]/imposto/ICMS/ICMSSN102/CSOSN"},
      {"CodigoDePagamentoForaDaTabela",
       Troca(v, "<cMP>01</cMP>", "<cMP>14</cMP>"), "1280", "pgto/MP[1]/cMP"},
      {"Troco", Troca(v, "</MP></pgto>", "</MP><vTroco>1.00</vTroco></pgto>"),
       "1999", "pgto/vTroco"},
      {"AtributoNaRaiz", Troca(v, "<CFe>", "<CFe versao=\"0.08\">"), "1999",
       "CFe/@versao"},
      // Computed values beyond the layout's 13 integer digits.
      {"VProdAlemDoLeiaute", ComItens(Item(1, maior, unitario, "")), "1240",
       "det[1]/prod/vProd"},
      {"TotalDosProdutosAlemDoLeiaute",
       ComItens(Item(1, "1000.0000", "9000000000.00", "8999999999999.00") +
                Item(2, "1000.0000", "9000000000.00", "8999999999999.00")),
       "1240", "total/ICMSTot/vProd"},
      {"TotalAlemDoLeiaute",
       ComItens(Item(1, "1000.0000", "9000000000.00", "") +
                Item(2, "1000.0000", "9000000000.00", "")),
       "1240", "total/vCFe"},
      // Not well-formed XML.
      {"ReferenciaHexaInvalida", Troca(v, ">Caf", ">&#xZZ;Caf"), "1999", ""},
      {"ReferenciaAoNulo", Troca(v, ">Caf", ">&#0;Caf"), "1999", ""},
      {"ByteDeControle",
       Troca(v, ">Caf",
             ">\x01"
             "Caf"),
       "1999", ""},
      // SEFAZ-SP's filling guide: UTF-8 alone, and a CFOP beginning with 5.
      {"Utf8Invalido", Troca(v, "Caf\xc3\xa9", "Caf\xe9"), "1999", ""},
      {"Utf8InvalidoSemDeclaracao",
       Troca(Troca(v, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", ""),
             "Caf\xc3\xa9", "Caf\xe9"),
       "1999", ""},
      {"DeclaradoLatin1", Troca(v, "\"UTF-8\"", "\"ISO-8859-1\""), "1999",
       "ISO-8859-1"},
      {"DeclaradoWindows1252", Troca(v, "\"UTF-8\"", "'windows-1252'"), "1999",
       "windows-1252"},
      {"DeclaradoUtf16", Troca(v, "\"UTF-8\"", "\"UTF-16\""), "1999", "UTF-16"},
      // A name no encoding has: the declaration is malformed, not echoed.
      {"NomeDeCodificacaoLongo",
       Troca(v, "\"UTF-8\"", "\"" + std::string(41, 'a') + "\""), "1999", ""},
      {"CfopInterestadual", Troca(v, "<CFOP>5102", "<CFOP>6102"), "1242",
       "det[1]/prod/CFOP"},
      {"CfopDeEntrada", Troca(v, "<CFOP>5102", "<CFOP>1102"), "1242",
       "det[1]/prod/CFOP"},
      // A self-closed root reaches the device as its start tag alone (the
      // library strips what follows "CFe" up to '>'): judged by the layout.
      {"RaizAutoFechada", "<?xml version=\"1.0\"?><CFe/>", "1001",
       "CFe/infCFe"},
      {"RaizSoComInicio", "<?xml version=\"1.0\"?><CFe>", "1001", "CFe/infCFe"},
      {"RaizAbertaComFilho", "<CFe><infCFe versaoDadosEnt=\"0.08\">", "1999",
       ""},
      {"VendaSemFimDaRaiz", v.substr(0, v.size() - 6), "1999", ""},
      {"NomeComDigitoNoInicio", Troca(v, "<dest>", "<1a/><dest>"), "1999", ""},
      {"PrefixoVazio", Troca(v, "<CFe>", "<CFe xmlns:=\"x\">"), "1999", ""},
      {"Doctype", Troca(v, "<CFe>", "<!DOCTYPE CFe><CFe>"), "1999", ""},
  };
}

class EntradaRecusada : public testing::TestWithParam<CasoEntrada> {};

// Each case goes through two commands, the sale and the end-to-end test, and has to get the same
// verdict from both.
TEST_P(EntradaRecusada, CodigoEElementoNaMensagem) {
  const CasoEntrada& c = GetParam();
  SatDeTeste sat;
  const auto f = Campos(sat.Envia(PedidoVenda("000042", "12345678", c.venda)));
  // Fatal, as the lines below index up to field 3; Junta puts the whole reply in the failure
  // message.
  ASSERT_EQ(f.size(), 6u) << satsim_teste::Junta(f);
  EXPECT_EQ(f[1], "06010");
  EXPECT_EQ(f[2], c.rejeicao) << f[3];
  // rfind with position 0 matches only at the start, so this is a prefix test. The bytes 0xE7 and
  // 0xE3 are single-byte accented letters: replies are not UTF-8, although the documents sent must
  // be.
  EXPECT_EQ(f[3].rfind("Rejei\xe7\xe3o: ", 0), 0u) << f[3];
  if (!c.elemento.empty()) {
    // Keeps the subtraction below from wrapping around on a short message. The 2 is for the ": "
    // before the element: for emit/xNome, 10 characters, the last 12 are compared.
    ASSERT_GE(f[3].size(), c.elemento.size() + 2);
    EXPECT_EQ(f[3].substr(f[3].size() - c.elemento.size() - 2),
              ": " + c.elemento);
  }
  // TesteFimAFim applies the same check.
  const auto t = Campos(sat.Envia("000043|TesteFimAFim|12345678|" + c.venda));
  ASSERT_EQ(t.size(), 5u) << satsim_teste::Junta(t);
  // This command has a general message at index 2, so the rejection code and its text sit one
  // place later than in the sale's reply: t[3] against f[2], and t[4] against f[3].
  EXPECT_EQ(t[1], "09099");
  EXPECT_EQ(t[3], c.rejeicao);
  EXPECT_EQ(t[4], f[3]);
}

// The generated suites are named Leiaute/EntradaRecusada, so the plain TEST below can use the name
// EntradaRecusada without GoogleTest objecting to two fixture classes in one suite.
INSTANTIATE_TEST_SUITE_P(Leiaute, EntradaRecusada, testing::ValuesIn(Casos()),
                         [](const auto& i) { return i.param.nome; });

// The refusals of what is not UTF-8 name UTF-8.
TEST(EntradaRecusada, ForaDeUtf8NomeiaUtf8) {
  const std::string v = satsim_teste::VendaExemplo();
  // One variant has a wrong byte under a correct declaration, the other has correct bytes under a
  // wrong declaration. Either alone is enough for the refusal.
  for (const std::string& venda : {Troca(v, "Caf\xc3\xa9", "Caf\xe9"),
                                   Troca(v, "\"UTF-8\"", "\"ISO-8859-1\"")}) {
    // A new device per variant, so session 000001 can be used again and no variant sees the
    // outcome of another.
    SatDeTeste sat;
    const auto f = Campos(sat.Envia(PedidoVenda("000001", "12345678", venda)));
    ASSERT_EQ(f.size(), 6u) << satsim_teste::Junta(f);
    EXPECT_NE(f[3].find("UTF-8 (o SAT s\xf3 aceita UTF-8)"), std::string::npos)
        << f[3];
  }
}

// UTF-8 declared in any case, or not declared, or with a byte order mark.
TEST(EntradaAceita, Utf8DeclaradoOuNao) {
  const std::string v = satsim_teste::VendaExemplo();
  const std::string declaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  // The third variant has no declaration, and its accented letter must still be read as UTF-8. In
  // the last one the three bytes of the mark come before the declaration, which must still be
  // recognised behind them.
  for (const std::string& venda :
       {Troca(v, "\"UTF-8\"", "\"utf-8\""), Troca(v, "\"UTF-8\"", "'Utf-8'"),
        Troca(v, declaracao, ""), "\xEF\xBB\xBF" + v}) {
    SatDeTeste sat;
    const auto f = Campos(sat.Envia(PedidoVenda("000001", "12345678", venda)));
    ASSERT_EQ(f.size(), 12u) << satsim_teste::Junta(f);
    EXPECT_EQ(f[1], "06000");
  }
}

// The layout's occurrence limits: up to the limit authorised, one more
// refused 1001 naming the first one beyond.
struct CasoLimite {
  std::string nome;
  // Builds a sale with n occurrences. The same builder serves n = limite and n = limite + 1, so
  // the two documents differ only in the count.
  std::string (*venda)(size_t n);
  size_t limite;
  std::string alem;  // the element named one beyond the limit
};

void PrintTo(const CasoLimite& c, std::ostream* os) { *os << c.nome; }

// Items are numbered from 1, as nItem and the det[501] of the message are. At 1.00 each, 500 items
// cost 500.00, which the sample's payment of 30.00 would not cover, so vMP is raised to 1000.00.
std::string ComItensIguais(size_t n) {
  std::string itens;
  for (size_t i = 1; i <= n; ++i)
    itens += Item(static_cast<int>(i), "1.0000", "1.00", "");
  return Troca(ComItens(itens), "<vMP>30.00</vMP>", "<vMP>1000.00</vMP>");
}

// Each payment is 3.00, so the 10 allowed add up to 30.00, the same as the single payment they
// replace.
std::string ComPagamentos(size_t n) {
  std::string mps;
  for (size_t i = 0; i < n; ++i) mps += "<MP><cMP>01</cMP><vMP>3.00</vMP></MP>";
  return Troca(satsim_teste::VendaExemplo(),
               "<MP><cMP>01</cMP><vMP>30.00</vMP></MP>", mps);
}

// All the notes go into the first item that matches, after indRegra, where the layout wants them.
// They are identical, so the limit is tested on the count alone and repeated names are no
// obstacle.
std::string ComObservacoes(size_t n) {
  std::string obs;
  for (size_t i = 0; i < n; ++i)
    obs +=
        "<obsFiscoDet xCampoDet=\"campo\"><xTextoDet>texto</xTextoDet>"
        "</obsFiscoDet>";
  return Troca(satsim_teste::VendaExemplo(), "<indRegra>A</indRegra></prod>",
               "<indRegra>A</indRegra>" + obs + "</prod>");
}

class LimiteDeOcorrencias : public testing::TestWithParam<CasoLimite> {};

// The accepted sale comes first and shows that nothing but the extra occurrence can explain the
// refusal. Both go to one device, under different sessions.
TEST_P(LimiteDeOcorrencias, NoLimiteAceitaAlemRecusa) {
  const CasoLimite& c = GetParam();
  SatDeTeste sat;
  const auto ok =
      Campos(sat.Envia(PedidoVenda("000001", "12345678", c.venda(c.limite))));
  ASSERT_EQ(ok.size(), 12u) << satsim_teste::Junta(ok);
  EXPECT_EQ(ok[1], "06000");
  const auto f = Campos(
      sat.Envia(PedidoVenda("000002", "12345678", c.venda(c.limite + 1))));
  ASSERT_EQ(f.size(), 6u) << satsim_teste::Junta(f);
  EXPECT_EQ(f[1], "06010");
  EXPECT_EQ(f[2], "1001");
  // The whole message is compared, single-byte accents included, so that the index in `alem` is
  // checked exactly: the first occurrence over the limit, such as pgto/MP[11] for a limit of 10.
  EXPECT_EQ(f[3],
            "Rejei\xe7\xe3o: ocorr\xea"
            "ncias al\xe9m do limite do leiaute: " +
                c.alem);
}

INSTANTIATE_TEST_SUITE_P(
    Leiaute, LimiteDeOcorrencias,
    testing::Values(CasoLimite{"Itens", ComItensIguais, 500, "det[501]"},
                    CasoLimite{"Pagamentos", ComPagamentos, 10, "pgto/MP[11]"},
                    CasoLimite{"ObservacoesDoFisco", ComObservacoes, 10,
                               "det[1]/prod/obsFiscoDet[11]"}),
    [](const auto& i) { return i.param.nome; });

// Every payment code of the table, Pix (17) included.
TEST(EntradaAceita, CadaMeioDePagamentoDaTabela) {
  // 14 is absent on purpose: CodigoDePagamentoForaDaTabela sends it and expects rejection 1280. A
  // code added to the table belongs here too.
  for (const char* cmp : {"01", "02", "03", "04", "05", "10", "11", "12", "13",
                          "15", "16", "17", "18", "19", "90", "99"}) {
    // Adds the payment code to any failure in this pass, since the assertions do not mention it.
    SCOPED_TRACE(cmp);
    SatDeTeste sat;
    const std::string venda =
        Troca(satsim_teste::VendaExemplo(), "<cMP>01</cMP>",
              "<cMP>" + std::string(cmp) + "</cMP>");
    const auto f = Campos(sat.Envia(PedidoVenda("000001", "12345678", venda)));
    ASSERT_EQ(f.size(), 12u) << satsim_teste::Junta(f);
    EXPECT_EQ(f[1], "06000");
  }
}

// Every optional group the layout gives the host, with its host values kept
// as sent (vBC, pPIS, pCOFINS, pICMS).
TEST(EntradaAceita, GruposOpcionaisEValoresDoHost) {
  // Each step edits the result of the one before, and each new element is put at its place in the
  // layout order, because a misplaced one would be refused with 1001.
  std::string v = satsim_teste::VendaExemplo();
  v = Troca(v, "<dest><CPF>12345678909</CPF></dest>",
            "<dest><CNPJ>11222333000181</CNPJ><xNome>Cliente</xNome></dest>"
            "<entrega><xLgr>Rua A</xLgr><nro>1</nro><xCpl>fundos</xCpl>"
            "<xBairro>Centro</xBairro><xMun>Santos</xMun><UF>SP</UF>"
            "</entrega>");
  v = Troca(v, "<xProd>Caf\xc3\xa9</xProd><CFOP>",
            "<cEAN>7891234567895</cEAN><xProd>Caf\xc3\xa9</xProd>"
            "<NCM>09012100</NCM><CFOP>");
  v = Troca(v, "<indRegra>A</indRegra></prod>",
            "<indRegra>A</indRegra><obsFiscoDet xCampoDet=\"campo\">"
            "<xTextoDet>texto</xTextoDet></obsFiscoDet></prod>");
  // Swaps the simple tax groups for ones that carry host values. The bases, 5.00 and 7.00, differ
  // from the item's value and from each other, so a base taken from the wrong place would show in
  // the computed tax.
  v = Troca(v,
            "<ICMS><ICMSSN102><Orig>0</Orig><CSOSN>102</CSOSN></ICMSSN102>"
            "</ICMS><PIS><PISSN><CST>49</CST></PISSN></PIS>"
            "<COFINS><COFINSSN><CST>49</CST></COFINSSN></COFINS>",
            "<vItem12741>1.00</vItem12741><ICMS><ICMS00><Orig>0</Orig>"
            "<CST>00</CST><pICMS>18.00</pICMS></ICMS00></ICMS><PIS><PISAliq>"
            "<CST>01</CST><vBC>5.00</vBC><pPIS>0.0165</pPIS></PISAliq></PIS>"
            "<PISST><qBCProd>1.0000</qBCProd><vAliqProd>0.5000</vAliqProd>"
            "</PISST><COFINS><COFINSOutr><CST>99</CST><vBC>7.00</vBC>"
            "<pCOFINS>0.0760</pCOFINS></COFINSOutr></COFINS>");
  // Adds a second payment, of 1.00 by code 17, and then infAdic, which comes after pgto.
  v = Troca(v, "</MP></pgto>",
            "</MP><MP><cMP>17</cMP><vMP>1.00</vMP></MP></pgto><infAdic>"
            "<infCpl>obrigado</infCpl></infAdic>");
  SatDeTeste sat;
  const auto f = Campos(sat.Envia(PedidoVenda("000001", "12345678", v)));
  ASSERT_EQ(f.size(), 12u) << satsim_teste::Junta(f);
  // The consumer's document is echoed in the reply: here the CNPJ that took the place of the
  // sample's CPF.
  EXPECT_EQ(f[10], "11222333000181");
  // Field 7 of an authorised sale is the finished document in base64. It is decoded to see the
  // host's values beside those the device added: vPIS is 5.00 x 0.0165 = 0.0825, written 0.08.
  const std::string cfe = satsim_teste::DecodificaBase64(f[6]);
  // The host's vBC (5.00, not the item's 20.00), and its rates.
  EXPECT_NE(cfe.find("<PISAliq><CST>01</CST><vBC>5.00</vBC><pPIS>0.0165"
                     "</pPIS><vPIS>0.08</vPIS></PISAliq>"),
            std::string::npos);
  // 7.00 x 0.0760 = 0.532, written as 0.53.
  EXPECT_NE(cfe.find("<COFINSOutr><CST>99</CST><vBC>7.00</vBC><pCOFINS>0.0760"
                     "</pCOFINS><vCOFINS>0.53</vCOFINS></COFINSOutr>"),
            std::string::npos);
  // pICMS is a percentage, unlike pPIS and pCOFINS, which are fractions: 20.00 x 18.00 / 100 =
  // 3.60.
  EXPECT_NE(cfe.find("<pICMS>18.00</pICMS><vICMS>3.60</vICMS>"),
            std::string::npos);
  // vItem is the device's own, placed before the host's notes; a host that sends it is refused, as
  // ValorDoItem shows.
  EXPECT_NE(cfe.find("<vItem>20.00</vItem><obsFiscoDet xCampoDet=\"campo\">"),
            std::string::npos);
  EXPECT_NE(cfe.find("<entrega><xLgr>Rua A</xLgr>"), std::string::npos);
}

struct CasoCancelamento {
  std::string nome;
  std::string de, para;  // in the cancellation document
  std::string rejeicao;
  std::string elemento;
};

void PrintTo(const CasoCancelamento& c, std::ostream* os) { *os << c.nome; }

class CancelamentoRecusado : public testing::TestWithParam<CasoCancelamento> {};

// A real sale comes first so that key and timing are right, leaving the altered document as the
// one reason to refuse.
TEST_P(CancelamentoRecusado, NoSeuLeiaute) {
  const CasoCancelamento& c = GetParam();
  SatDeTeste sat;
  const auto venda = sat.Vende("000001");
  // Fatal, because field 8 of this reply is the key used in both the request and the document.
  ASSERT_EQ(venda.size(), 12u);
  const std::string doc =
      Troca(satsim_teste::CancelamentoExemplo(venda[8]), c.de, c.para);
  // The document is the last parameter and may itself contain '|': the sample has "a|b", the text
  // that Utf8Invalido replaces.
  const auto f = Campos(
      sat.Envia("000002|CancelarUltimaVenda|12345678|" + venda[8] + "|" + doc));
  ASSERT_EQ(f.size(), 6u) << satsim_teste::Junta(f);
  // Layout errors in a cancellation come under 07007 where a sale has 06010, with the rejection
  // code in the same field.
  EXPECT_EQ(f[1], "07007");
  EXPECT_EQ(f[2], c.rejeicao) << f[3];
  if (!c.elemento.empty()) {
    EXPECT_EQ(f[3].substr(f[3].size() - c.elemento.size() - 2),
              ": " + c.elemento);
  }
}

// Some values welcome in a sale are refused here: the consumer's CPF is valid, but dest has to
// stay empty. Emit must be present even though it is empty.
INSTANTIATE_TEST_SUITE_P(
    Leiaute, CancelamentoRecusado,
    testing::Values(
        CasoCancelamento{"CpfDoConsumidor", "<dest/>",
                         "<dest><CPF>12345678909</CPF></dest>", "1999",
                         "dest/CPF"},
        CasoCancelamento{"NumeroCaixa1", "<numeroCaixa>001</numeroCaixa>",
                         "<numeroCaixa>1</numeroCaixa>", "1240",
                         "ide/numeroCaixa"},
        CasoCancelamento{"TotalDoHost", "<total/>",
                         "<total><vCFe>20.67</vCFe></total>", "1999",
                         "total/vCFe"},
        CasoCancelamento{"SemEmit", "<emit/>", "", "1001", "infCFe/emit"},
        CasoCancelamento{
            "DeclaradoLatin1", "<CFeCanc>",
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><CFeCanc>", "1999",
            "ISO-8859-1"},
        CasoCancelamento{"Utf8Invalido", "a|b", "\xe7", "1999", ""}),
    [](const auto& i) { return i.param.nome; });

// Covers a wrong last digit, a CNPJ one digit short, a CPF with its first check digit changed from
// 0 to 1, and a letter in the last place.
TEST(DigitosVerificadores, CnpjECpf) {
  EXPECT_TRUE(CnpjValido("08723218000186"));
  EXPECT_TRUE(CnpjValido("16716114000172"));
  EXPECT_FALSE(CnpjValido("16716114000173"));
  EXPECT_FALSE(CnpjValido("1671611400017"));
  EXPECT_TRUE(CpfValido("12345678909"));
  EXPECT_FALSE(CpfValido("12345678919"));
  EXPECT_FALSE(CpfValido("1234567890a"));
}

// 60,000 attributes in one start tag, in a sale of about 660 KB: read (and
// refused for its duplicate) without the quadratic search that took
// seconds. Speed itself is the benchmark's; this only guards the result.
TEST(LeitorXml, SessentaMilAtributos) {
  std::string atributos;
  for (int i = 0; i < 60000; ++i)
    atributos += " a" + std::to_string(i) + "=\"1\"";
  const std::string unicos = "<a" + atributos + "/>";
  const auto d = LeXml(unicos);
  // Fatal, because the next line dereferences the result.
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->raiz.atributos.size(), 60000u);
  // a59999 is the last name generated, so the repeat is found only after all the others have been
  // read. Its value differs from the first one's, which shows that the name alone makes a
  // duplicate.
  EXPECT_FALSE(LeXml("<a" + atributos + " a59999=\"2\"/>").has_value());
}

}  // namespace
}  // namespace satsim
