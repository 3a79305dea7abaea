// What the device computes and adds to an authorised CF-e: per item vProd
// (rounded or truncated), vItem, the apportioned subtotal discount, the tax
// values; ICMSTot, ISSQNtot, vCFe and the change; the emitter it was
// activated with; every element in the layout's order.
#include <gtest/gtest.h>

#include "sat_teste.h"

namespace satsim {
namespace {

using satsim_teste::Campos;
using satsim_teste::DecodificaBase64;
using satsim_teste::PedidoVenda;
using satsim_teste::SatDeTeste;

// Three items. 1: 3 x 0.335 rounded (1.01) plus 0.50, ICMS00 at 18%,
// PISAliq 0.0165, COFINSAliq 0.0760. 2: 3 x 0.335 truncated (1.00) less
// 0.10, PISQtde 2 x 0.1234. 3: a service of 10.00, ISSQN at 5%. Items sum
// 12.41, less 1.00 on the subtotal: 11.41, paid 15.00.
const char kVenda[] =
    "<CFe><infCFe versaoDadosEnt=\"0.08\"><ide><CNPJ>16716114000172</CNPJ>"
    "<signAC>SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT</signAC>"
    "<numeroCaixa>002</numeroCaixa></ide><emit><CNPJ>08723218000186</CNPJ>"
    "<IE>149626224113</IE><IM>123</IM><cRegTribISSQN>1</cRegTribISSQN>"
    "<indRatISSQN>N</indRatISSQN></emit><dest/>"
    "<det nItem=\"1\"><prod><cProd>1</cProd><xProd>A</xProd><CFOP>5102</CFOP>"
    "<uCom>un</uCom><qCom>3.0000</qCom><vUnCom>0.335</vUnCom>"
    "<indRegra>A</indRegra><vOutro>0.50</vOutro></prod><imposto><ICMS>"
    "<ICMS00><Orig>0</Orig><CST>00</CST><pICMS>18.00</pICMS></ICMS00></ICMS>"
    "<PIS><PISAliq><CST>01</CST><vBC>5.00</vBC><pPIS>0.0165</pPIS></PISAliq>"
    "</PIS><COFINS><COFINSAliq><CST>01</CST><vBC>1.39</vBC>"
    "<pCOFINS>0.0760</pCOFINS>"
    "</COFINSAliq></COFINS></imposto></det>"
    "<det nItem=\"2\"><prod><cProd>2</cProd><xProd>B</xProd><CFOP>5102</CFOP>"
    "<uCom>un</uCom><qCom>3.0000</qCom><vUnCom>0.335</vUnCom>"
    "<indRegra>T</indRegra><vDesc>0.10</vDesc></prod><imposto><ICMS>"
    "<ICMSSN102><Orig>0</Orig><CSOSN>102</CSOSN></ICMSSN102></ICMS><PIS>"
    "<PISQtde><CST>03</CST><qBCProd>2.0000</qBCProd>"
    "<vAliqProd>0.1234</vAliqProd></PISQtde></PIS><COFINS><COFINSNT>"
    "<CST>06</CST></COFINSNT></COFINS></imposto><infAdProd>x</infAdProd>"
    "</det>"
    "<det nItem=\"3\"><prod><cProd>3</cProd><xProd>C</xProd><CFOP>5933</CFOP>"
    "<uCom>un</uCom><qCom>1.0000</qCom><vUnCom>10.00</vUnCom>"
    "<indRegra>A</indRegra></prod><imposto><PIS><PISSN><CST>49</CST></PISSN>"
    "</PIS><COFINS><COFINSSN><CST>49</CST></COFINSSN></COFINS><ISSQN>"
    "<vDeducISSQN>0.00</vDeducISSQN><vAliq>5.00</vAliq>"
    "<cMunFG>3550308</cMunFG><cListServ>01.01</cListServ>"
    "<cServTribMun>1</cServTribMun><cNatOp>01</cNatOp>"
    "<indIncFisc>2</indIncFisc></ISSQN></imposto></det>"
    "<total><DescAcrEntr><vDescSubtot>1.00</vDescSubtot></DescAcrEntr>"
    "<vCFeLei12741>0.50</vCFeLei12741></total>"
    "<pgto><MP><cMP>01</cMP><vMP>10.00</vMP></MP><MP><cMP>03</cMP>"
    "<vMP>5.00</vMP><cAdmC>001</cAdmC></MP></pgto>"
    "<infAdic><infCpl>obrigado</infCpl></infAdic></infCFe></CFe>";

// The text between the first `de` and the `ate` after it, both included.
std::string Trecho(const std::string& xml, const std::string& de,
                   const std::string& ate) {
  // The search for `ate` starts at `de`, so an earlier one is ignored. A missing mark comes back
  // as text, such as "(sem <total>)", which never equals the expected XML and names the missing
  // mark in the failure message.
  const size_t a = xml.find(de);
  if (a == std::string::npos) return "(sem " + de + ")";
  const size_t b = xml.find(ate, a);
  if (b == std::string::npos) return "(sem " + ate + ")";
  return xml.substr(a, b + ate.size() - a);
}

TEST(Totais, CadaValorCalculadoNaOrdemDoLeiaute) {
  SatDeTeste sat;
  // An authorised sale answers with twelve fields. Used here are 6, the CF-e in base64; 9, the
  // total; and 11, the QR-code signature, which must also appear inside the CF-e.
  const auto f = Campos(sat.Envia(PedidoVenda("000001", "12345678", kVenda)));
  ASSERT_EQ(f.size(), 12u) << satsim_teste::Junta(f);
  EXPECT_EQ(f[9], "11.41");
  const std::string cfe = DecodificaBase64(f[6]);

  // The names, the address and cRegTrib are not in kVenda: the device adds them from its own
  // activation data. CNPJ, IE, IM, cRegTribISSQN and indRatISSQN come from the host, and the two
  // sets are interleaved in the layout's order, so one comparison over the whole group checks both
  // values and places.
  EXPECT_EQ(Trecho(cfe, "<emit>", "<det nItem=\"1\">"),
            "<emit><CNPJ>08723218000186</CNPJ>"
            "<xNome>EMITENTE DE DESENVOLVIMENTO DO SAT LTDA</xNome>"
            "<xFant>LOJA DE DESENVOLVIMENTO</xFant><enderEmit>"
            "<xLgr>RUA DOS TESTES</xLgr><nro>100</nro><xBairro>CENTRO</xBairro>"
            "<xMun>SAO PAULO</xMun><CEP>01001000</CEP></enderEmit>"
            "<IE>149626224113</IE><IM>123</IM><cRegTrib>3</cRegTrib>"
            "<cRegTribISSQN>1</cRegTribISSQN><indRatISSQN>N</indRatISSQN>"
            "</emit><dest/><det nItem=\"1\">");
  // Shares of 1.00 by vItem (1.51, 0.90, 10.00 of 12.41), cut to the cent,
  // the rest on the last; ICMS on what is left of each item, PIS and COFINS
  // on the host's vBC, kept as sent.
  EXPECT_EQ(Trecho(cfe, "<det nItem=\"1\">", "</det>"),
            "<det nItem=\"1\"><prod><cProd>1</cProd><xProd>A</xProd>"
            "<CFOP>5102</CFOP><uCom>un</uCom><qCom>3.0000</qCom>"
            "<vUnCom>0.335</vUnCom><vProd>1.01</vProd><indRegra>A</indRegra>"
            "<vOutro>0.50</vOutro><vItem>1.51</vItem><vRatDesc>0.12</vRatDesc>"
            "</prod><imposto><ICMS><ICMS00><Orig>0</Orig><CST>00</CST>"
            "<pICMS>18.00</pICMS><vICMS>0.25</vICMS></ICMS00></ICMS><PIS>"
            "<PISAliq><CST>01</CST><vBC>5.00</vBC><pPIS>0.0165</pPIS>"
            "<vPIS>0.08</vPIS></PISAliq></PIS><COFINS><COFINSAliq><CST>01</CST>"
            "<vBC>1.39</vBC><pCOFINS>0.0760</pCOFINS><vCOFINS>0.11</vCOFINS>"
            "</COFINSAliq></COFINS></imposto></det>");
  // 3 x 0.335 is 1.005, truncated to 1.00 by rule T; less 0.10 that is 0.90. Its share is 0.90 /
  // 12.41 = 0.0725, cut to 0.07. PIS is 2 x 0.1234 = 0.2468, written 0.25: rule T governs vProd,
  // while the tax is still rounded. ICMSSN102 and COFINSNT carry no rate, so no value is added to
  // them.
  EXPECT_EQ(Trecho(cfe, "<det nItem=\"2\">", "</det>"),
            "<det nItem=\"2\"><prod><cProd>2</cProd><xProd>B</xProd>"
            "<CFOP>5102</CFOP><uCom>un</uCom><qCom>3.0000</qCom>"
            "<vUnCom>0.335</vUnCom><vProd>1.00</vProd><indRegra>T</indRegra>"
            "<vDesc>0.10</vDesc><vItem>0.90</vItem><vRatDesc>0.07</vRatDesc>"
            "</prod><imposto><ICMS><ICMSSN102><Orig>0</Orig><CSOSN>102</CSOSN>"
            "</ICMSSN102></ICMS><PIS><PISQtde><CST>03</CST>"
            "<qBCProd>2.0000</qBCProd><vAliqProd>0.1234</vAliqProd>"
            "<vPIS>0.25</vPIS></PISQtde></PIS><COFINS><COFINSNT><CST>06</CST>"
            "</COFINSNT></COFINS></imposto><infAdProd>x</infAdProd></det>");
  // The last item takes what the others left: 1.00 - 0.12 - 0.07 = 0.81. Its own cut share, 10.00
  // / 12.41, would be 0.80 and the three would sum to 0.99. The device also writes vBC, which the
  // host did not send: 10.00 - 0.81 = 9.19, with nothing deducted, and 5% of it is 0.4595, rounded
  // to 0.46.
  EXPECT_EQ(Trecho(cfe, "<det nItem=\"3\">", "</det>"),
            "<det nItem=\"3\"><prod><cProd>3</cProd><xProd>C</xProd>"
            "<CFOP>5933</CFOP><uCom>un</uCom><qCom>1.0000</qCom>"
            "<vUnCom>10.00</vUnCom><vProd>10.00</vProd><indRegra>A</indRegra>"
            "<vItem>10.00</vItem><vRatDesc>0.81</vRatDesc></prod><imposto>"
            "<PIS><PISSN><CST>49</CST></PISSN></PIS><COFINS><COFINSSN>"
            "<CST>49</CST></COFINSSN></COFINS><ISSQN>"
            "<vDeducISSQN>0.00</vDeducISSQN><vBC>9.19</vBC><vAliq>5.00</vAliq>"
            "<vISSQN>0.46</vISSQN><cMunFG>3550308</cMunFG>"
            "<cListServ>01.01</cListServ><cServTribMun>1</cServTribMun>"
            "<cNatOp>01</cNatOp><indIncFisc>2</indIncFisc></ISSQN></imposto>"
            "</det>");
  // ICMSTot sums the two goods and leaves out the service: vProd is 1.01 + 1.00 = 2.01, and vPIS
  // is 0.08 (5.00 x 0.0165) plus 0.25, so 0.33. The service goes to ISSQNtot with its base of
  // 9.19. vCFe takes in both: 2.01 - 0.10 + 0.50 + 10.00 - 1.00 = 11.41. The change is 10.00 +
  // 5.00 - 11.41 = 3.59, written after the last MP.
  EXPECT_EQ(Trecho(cfe, "<total>", "</infCFe>"),
            "<total><ICMSTot><vICMS>0.25</vICMS><vProd>2.01</vProd>"
            "<vDesc>0.10</vDesc><vPIS>0.33</vPIS><vCOFINS>0.11</vCOFINS>"
            "<vPISST>0.00</vPISST><vCOFINSST>0.00</vCOFINSST>"
            "<vOutro>0.50</vOutro></ICMSTot><ISSQNtot><vBC>9.19</vBC>"
            "<vISS>0.46</vISS><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS>"
            "<vPISST>0.00</vPISST><vCOFINSST>0.00</vCOFINSST></ISSQNtot>"
            "<vCFe>11.41</vCFe><DescAcrEntr><vDescSubtot>1.00</vDescSubtot>"
            "</DescAcrEntr><vCFeLei12741>0.50</vCFeLei12741></total><pgto><MP>"
            "<cMP>01</cMP><vMP>10.00</vMP></MP><MP><cMP>03</cMP>"
            "<vMP>5.00</vMP><cAdmC>001</cAdmC></MP><vTroco>3.59</vTroco>"
            "</pgto><infAdic><infCpl>obrigado</infCpl></infAdic></infCFe>");
  // ide: the device's fields, then the host's with the QR-code signature.
  EXPECT_NE(cfe.find("<tpAmb>2</tpAmb><CNPJ>16716114000172</CNPJ><signAC>SGR-"
                     "SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT</signAC>"
                     "<assinaturaQRCODE>" +
                     f[11] +
                     "</assinaturaQRCODE><numeroCaixa>002</numeroCaixa></ide>"),
            std::string::npos);
  // The signature must follow infCFe directly, outside the element, with nothing in between.
  EXPECT_NE(cfe.find("</infCFe><Signature "), std::string::npos);
}

TEST(Totais, AcrescimoRateadoEUltimoItemComOResto) {
  // Three items of 1.00; 0.10 on the subtotal: 0.03, 0.03 and 0.04.
  std::string itens;
  // Equal items have equal shares, 0.0333 each before cutting, so a difference between them can
  // come only from the remainder given to the last.
  for (int i = 1; i <= 3; ++i)
    itens += "<det nItem=\"" + std::to_string(i) +
             "\"><prod><cProd>1</cProd><xProd>A</xProd><CFOP>5102</CFOP>"
             "<uCom>un</uCom><qCom>1.0000</qCom><vUnCom>1.00</vUnCom>"
             "<indRegra>A</indRegra></prod>" +
             satsim_teste::ImpostoSimples() + "</det>";
  // The payment of 3.10 equals the three items plus the 0.10, so this sale also covers the case of
  // no change. The emitter leaves out IM and cRegTribISSQN, which the first sale sends.
  const std::string venda =
      "<CFe><infCFe versaoDadosEnt=\"0.08\"><ide><CNPJ>16716114000172</CNPJ>"
      "<signAC>SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT</signAC>"
      "<numeroCaixa>001</numeroCaixa></ide><emit><CNPJ>08723218000186</CNPJ>"
      "<IE>149626224113</IE><indRatISSQN>N</indRatISSQN></emit><dest/>" +
      itens +
      "<total><DescAcrEntr><vAcresSubtot>0.10</vAcresSubtot></DescAcrEntr>"
      "</total><pgto><MP><cMP>01</cMP><vMP>3.10</vMP></MP></pgto>"
      "</infCFe></CFe>";
  SatDeTeste sat;
  const auto f = Campos(sat.Envia(PedidoVenda("000001", "12345678", venda)));
  ASSERT_EQ(f.size(), 12u) << satsim_teste::Junta(f);
  EXPECT_EQ(f[9], "3.10");
  const std::string cfe = DecodificaBase64(f[6]);
  // p only moves forward, so the shares must appear in item order. Stepping past each match makes
  // the second "0.03" come from a later item instead of finding the first one again; the closing
  // prod tag also checks that vRatAcr is the last element there.
  size_t p = 0;
  for (const char* parte : {"0.03", "0.03", "0.04"}) {
    p = cfe.find("<vItem>1.00</vItem><vRatAcr>" + std::string(parte) +
                     "</vRatAcr></prod>",
                 p);
    ASSERT_NE(p, std::string::npos) << parte;
    ++p;
  }
  EXPECT_NE(cfe.find("<vCFe>3.10</vCFe><DescAcrEntr><vAcresSubtot>0.10"
                     "</vAcresSubtot></DescAcrEntr></total>"),
            std::string::npos);
  // An exact payment still writes vTroco, as 0.00, rather than leaving the element out.
  EXPECT_NE(cfe.find("<vTroco>0.00</vTroco>"), std::string::npos);
  // ISSQNtot is the opposite case: with no ISSQN item the whole group is absent, not filled with
  // zeros.
  EXPECT_EQ(cfe.find("ISSQNtot"), std::string::npos);  // no services
}

}  // namespace
}  // namespace satsim
