// The authorised CF-e and CFeCanc as a host reads them back through
// Base64ToAscii: every element a receipt printer needs, in the layout's
// order, with totals that add up.
#include <string>
#include <vector>

#include "ambiente.h"
#include "cancelamento_exemplo.h"
#include "venda_exemplo.h"

namespace {

// The names of the direct children of the first element `nome`, in order.
std::vector<std::string> Filhos(const std::string& xml,
                                const std::string& nome) {
  // Only the first element of that name is looked at, and a name that never occurs gives an empty
  // list. Depth counts the open elements below it: in "<ICMS00><Orig>0</Orig></ICMS00>", Orig is
  // recorded at depth 0 and raises it to 1, its end tag brings it back to 0, and the next end tag,
  // met at depth 0, is the parent's own and stops the scan.
  std::vector<std::string> r;
  size_t p = xml.find("<" + nome + ">");
  // An element with attributes, such as infCFe, has a space after its name. Searching for the name
  // with what follows it keeps "CFe" from matching a longer name that starts the same way.
  if (p == std::string::npos) p = xml.find("<" + nome + " ");
  if (p == std::string::npos) return r;
  p = xml.find('>', p) + 1;
  int profundidade = 0;
  while (p < xml.size()) {
    const size_t lt = xml.find('<', p);
    if (lt == std::string::npos) break;
    const size_t gt = xml.find('>', lt);
    const bool fecha = xml[lt + 1] == '/';
    const bool vazio = xml[gt - 1] == '/';
    if (fecha) {
      if (profundidade == 0) break;
      --profundidade;
    } else {
      if (profundidade == 0) {
        // The name stops at the first space, slash or bracket, so <det nItem="1"> is recorded as
        // det.
        const size_t fimNome = xml.find_first_of(" />", lt + 1);
        r.push_back(xml.substr(lt + 1, fimNome - lt - 1));
      }
      // An empty element has no end tag to lower the depth again, so it must not raise it.
      if (!vazio) ++profundidade;
    }
    p = gt + 1;
  }
  return r;
}

// The value in cents of every element `nome` inside [de, ate).
std::vector<long> Valores(const std::string& xml, const std::string& nome,
                          size_t de = 0, size_t ate = std::string::npos) {
  // An element counts when its start tag lies at or after `de` and before `ate`. Only tags without
  // attributes match.
  std::vector<long> r;
  const std::string a = "<" + nome + ">";
  for (size_t p = xml.find(a, de); p < ate && p != std::string::npos;
       p = xml.find(a, p + 1)) {
    // The value must have a point followed by two decimals. The 32 characters may run into the end
    // tag, where stol stops: "11.65</vProd>" gives 11 * 100 + 65 = 1165. Whole cents keep the sums
    // below exact.
    const std::string t = xml.substr(p + a.size(), 32);
    const size_t ponto = t.find('.');
    r.push_back(std::stol(t.substr(0, ponto)) * 100 +
                std::stol(t.substr(ponto + 1, 2)));
  }
  return r;
}

long Soma(const std::vector<long>& v) {
  long s = 0;
  for (long x : v) s += x;
  return s;
}

using Nomes = std::vector<std::string>;

const char kSignAC[] = "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT";

// One item of 1.5 units at `valor` each, with 0.05 off and 0.02 of other charges; the checks on
// vItem rely on these fixed amounts. It sends no vProd, vItem or vRatAcr, which the test expects
// the device to add. `imposto` goes in as raw XML.
std::string Item(int n, const std::string& valor, const std::string& imposto) {
  return "<det nItem=\"" + std::to_string(n) + "\"><prod><cProd>" +
         std::to_string(n) +
         "</cProd><cEAN>7891234567895</cEAN><xProd>Item</xProd>"
         "<NCM>19052090</NCM><CFOP>5102</CFOP><uCom>un</uCom>"
         "<qCom>1.5000</qCom><vUnCom>" +
         valor +
         "</vUnCom><indRegra>T</indRegra><vDesc>0.05</vDesc>"
         "<vOutro>0.02</vOutro></prod><imposto>" +
         imposto + "</imposto><infAdProd>lote 7</infAdProd></det>";
}

class DocumentoTeste : public Ambiente {};

TEST_F(DocumentoTeste, CFeECFeCancComTudoQueUmExtratoImprime) {
  Inicia("COM3");
  lib_.AbreSerialSAT(3, 0, 0, 0, 0);
  // Holds the COFINS group as well as the PIS one, and goes into all three items.
  const std::string pis =
      "<PIS><PISAliq><CST>01</CST><vBC>10.00</vBC><pPIS>0.0165</pPIS>"
      "</PISAliq></PIS><COFINS><COFINSAliq><CST>01</CST><vBC>10.00</vBC>"
      "<pCOFINS>0.0760</pCOFINS></COFINSAliq></COFINS>";
  // Two goods with ICMS and one service with ISSQN, so that both groups of totals appear. The
  // surcharge of 0.99 and the payment of 50.00 feed the sums checked further down.
  const std::string venda =
      "<CFe><infCFe versaoDadosEnt=\"0.08\"><ide><CNPJ>16716114000172</CNPJ>"
      "<signAC>" +
      std::string(kSignAC) +
      "</signAC><numeroCaixa>001</numeroCaixa></ide><emit>"
      "<CNPJ>08723218000186</CNPJ><IE>149626224113</IE><IM>99</IM>"
      "<cRegTribISSQN>3</cRegTribISSQN><indRatISSQN>N</indRatISSQN></emit>"
      "<dest><CPF>12345678909</CPF><xNome>Cliente</xNome></dest>"
      "<entrega><xLgr>Rua B</xLgr><nro>2</nro><xBairro>Bairro</xBairro>"
      "<xMun>Cidade</xMun><UF>SP</UF></entrega>" +
      Item(1, "7.77",
           "<ICMS><ICMS00><Orig>0</Orig><CST>00</CST><pICMS>12.00</pICMS>"
           "</ICMS00></ICMS>" +
               pis) +
      Item(2, "3.333",
           "<ICMS><ICMS40><Orig>0</Orig><CST>40</CST></ICMS40></ICMS>" + pis) +
      Item(3, "20.00",
           pis +
               "<ISSQN><vDeducISSQN>1.00</vDeducISSQN><vAliq>2.00</vAliq>"
               "<cMunFG>3550308</cMunFG><cListServ>07.02</cListServ>"
               "<cServTribMun>1</cServTribMun><cNatOp>01</cNatOp>"
               "<indIncFisc>2</indIncFisc></ISSQN>") +
      "<total><DescAcrEntr><vAcresSubtot>0.99</vAcresSubtot></DescAcrEntr>"
      "<vCFeLei12741>1.23</vCFeLei12741></total><pgto><MP><cMP>01</cMP>"
      "<vMP>50.00</vMP></MP></pgto><infAdic><infCpl>obrigado</infCpl>"
      "</infAdic></infCFe></CFe>";
  const std::vector<std::string> campos =
      CamposResposta(lib_.EnviarDadosVenda(1, "12345678", venda.c_str()));
  // These stop the test before fields 8 and 9 are indexed or a refused sale is decoded.
  ASSERT_EQ(campos.size(), 12u);
  ASSERT_EQ(campos[1], "06000");
  // Copied into a string before the cancellation, after which the same call gives the other
  // document.
  const std::string cfe = lib_.Base64ToAscii();

  EXPECT_EQ(Filhos(cfe, "CFe"), (Nomes{"infCFe", "Signature"}));
  EXPECT_EQ(Filhos(cfe, "infCFe"),
            (Nomes{"ide", "emit", "dest", "entrega", "det", "det", "det",
                   "total", "pgto", "infAdic"}));
  // The sale sent only CNPJ, signAC and numeroCaixa here; the rest must come from the device, in
  // this order.
  EXPECT_EQ(
      Filhos(cfe, "ide"),
      (Nomes{"cUF", "cNF", "mod", "nserieSAT", "nCFe", "dEmi", "hEmi", "cDV",
             "tpAmb", "CNPJ", "signAC", "assinaturaQRCODE", "numeroCaixa"}));
  EXPECT_EQ(Filhos(cfe, "emit"),
            (Nomes{"CNPJ", "xNome", "xFant", "enderEmit", "IE", "IM",
                   "cRegTrib", "cRegTribISSQN", "indRatISSQN"}));
  EXPECT_EQ(Filhos(cfe, "enderEmit"),
            (Nomes{"xLgr", "nro", "xBairro", "xMun", "CEP"}));
  // Filhos reads the first match, so det and prod are checked on item 1, while ISSQN is found in
  // item 3.
  EXPECT_EQ(Filhos(cfe, "det"), (Nomes{"prod", "imposto", "infAdProd"}));
  EXPECT_EQ(
      Filhos(cfe, "prod"),
      (Nomes{"cProd", "cEAN", "xProd", "NCM", "CFOP", "uCom", "qCom", "vUnCom",
             "vProd", "indRegra", "vDesc", "vOutro", "vItem", "vRatAcr"}));
  EXPECT_EQ(Filhos(cfe, "ICMS00"), (Nomes{"Orig", "CST", "pICMS", "vICMS"}));
  EXPECT_EQ(Filhos(cfe, "PISAliq"), (Nomes{"CST", "vBC", "pPIS", "vPIS"}));
  EXPECT_EQ(Filhos(cfe, "ISSQN"),
            (Nomes{"vDeducISSQN", "vBC", "vAliq", "vISSQN", "cMunFG",
                   "cListServ", "cServTribMun", "cNatOp", "indIncFisc"}));
  EXPECT_EQ(Filhos(cfe, "total"), (Nomes{"ICMSTot", "ISSQNtot", "vCFe",
                                         "DescAcrEntr", "vCFeLei12741"}));
  EXPECT_EQ(Filhos(cfe, "ICMSTot"),
            (Nomes{"vICMS", "vProd", "vDesc", "vPIS", "vCOFINS", "vPISST",
                   "vCOFINSST", "vOutro"}));
  EXPECT_EQ(Filhos(cfe, "ISSQNtot"),
            (Nomes{"vBC", "vISS", "vPIS", "vCOFINS", "vPISST", "vCOFINSST"}));
  EXPECT_EQ(Filhos(cfe, "pgto"), (Nomes{"MP", "vTroco"}));

  // The totals add up: items, surcharge, change; goods' values in ICMSTot.
  const size_t total = cfe.find("<total>");
  // Cut at <total>, because ICMSTot has a vProd of its own that would be taken for a fourth item.
  const std::vector<long> vProd = Valores(cfe, "vProd", 0, total);
  const std::vector<long> vItem = Valores(cfe, "vItem", 0, total);
  ASSERT_EQ(vProd.size(), 3u);
  // 1.5 * 7.77 is 11.655 and 1.5 * 3.333 is 4.9995; rounding would give 1166 and 500 instead.
  EXPECT_EQ(vProd, (std::vector<long>{1165, 499, 3000}));  // truncated
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(vItem[i], vProd[i] - 5 + 2);
  // However the surcharge is split among the items, the shares must add up to exactly 0.99, with
  // no cent lost.
  EXPECT_EQ(Soma(Valores(cfe, "vRatAcr")), 99);
  const long vCFe = Valores(cfe, "vCFe")[0];
  // The items come to 1162 + 496 + 2997 = 4655 cents, and the surcharge makes it 4754.
  EXPECT_EQ(vCFe, Soma(vItem) + 99);
  // The two decimals are written digit by digit so that a zero is kept: 4754 gives "47.54", and
  // 4705 would give "47.05".
  EXPECT_EQ(campos[9], std::to_string(vCFe / 100) + "." +
                           std::to_string(vCFe % 100 / 10) +
                           std::to_string(vCFe % 10));
  // 5000 is the payment of 50.00, which leaves 2.46 in change.
  EXPECT_EQ(Valores(cfe, "vTroco")[0], 5000 - vCFe);
  const size_t icmsTot = cfe.find("<ICMSTot>");
  // From the offset of ICMSTot, the first match is the total itself. It covers the two goods, 1165
  // + 499 = 1664 cents, and leaves the service out.
  EXPECT_EQ(Valores(cfe, "vProd", icmsTot)[0], vProd[0] + vProd[1]);
  // The first vICMS in the document is item 1's, and it has to equal the total, so the ICMS40 item
  // adds nothing.
  EXPECT_EQ(Valores(cfe, "vICMS", icmsTot)[0], Valores(cfe, "vICMS")[0]);
  // PIS is split by kind of item: the first two count in ICMSTot, the third in ISSQNtot.
  const std::vector<long> vPIS = Valores(cfe, "vPIS", 0, total);
  EXPECT_EQ(Valores(cfe, "vPIS", icmsTot)[0], vPIS[0] + vPIS[1]);
  const size_t issqnTot = cfe.find("<ISSQNtot>");
  EXPECT_EQ(Valores(cfe, "vISS", issqnTot)[0], Valores(cfe, "vISSQN")[0]);
  EXPECT_EQ(Valores(cfe, "vPIS", issqnTot)[0], vPIS[2]);

  // The cancellation names the emitter the same way.
  const std::string chave = campos[8];
  // The cancellation carries the key the sale's reply gave in field 8, both in the document and as
  // an argument, so the sale has to succeed first.
  const std::string documento = CancelamentoExemplo(chave, kSignAC);
  const std::vector<std::string> c = CamposResposta(lib_.CancelarUltimaVenda(
      2, "12345678", chave.c_str(), documento.c_str()));
  ASSERT_EQ(c.size(), 12u);
  ASSERT_EQ(c[1], "07000");
  const std::string canc = lib_.Base64ToAscii();
  EXPECT_EQ(Filhos(canc, "CFeCanc"), (Nomes{"infCFe", "Signature"}));
  EXPECT_EQ(Filhos(canc, "infCFe"),
            (Nomes{"dEmi", "hEmi", "ide", "emit", "dest", "total", "infAdic"}));
  EXPECT_EQ(Filhos(canc, "emit"),
            (Nomes{"CNPJ", "xNome", "xFant", "enderEmit", "IE", "IM"}));
  EXPECT_EQ(Filhos(canc, "enderEmit"),
            (Nomes{"xLgr", "nro", "xBairro", "xMun", "CEP"}));
  EXPECT_EQ(Valores(canc, "vCFe")[0], vCFe);
}

// A fresh device's log already holds its start-up lines; every command adds
// its own; lines end with a line feed alone.
TEST_F(DocumentoTeste, LogDeDispositivoNovoComFinsDeLinhaLf) {
  Inicia("COM3");
  lib_.AbreSerialSAT(3, 0, 0, 0, 0);
  std::vector<std::string> campos =
      CamposResposta(lib_.ExtrairLogs(1, "12345678"));
  ASSERT_EQ(campos.size(), 6u);
  ASSERT_EQ(campos[1], "15000");
  ASSERT_FALSE(std::string(lib_.Base64ToAscii()).empty());
  lib_.ConsultarSAT(2);
  // The second extraction is the one examined, since it can show the lines left by sessions 1 and
  // 2.
  campos = CamposResposta(lib_.ExtrairLogs(3, "12345678"));
  ASSERT_EQ(campos.size(), 6u);
  ASSERT_EQ(campos[1], "15000");
  const std::string log = lib_.Base64ToAscii();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.find('\r'), std::string::npos);
  EXPECT_EQ(log.back(), '\n');
  EXPECT_NE(log.find("|SAT|info|SAT 900004019 ligado\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("|SAT|info|sessao 000001 ExtrairLogs: 15000\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("|SAT|info|sessao 000002 ConsultarSAT: 08000\n"),
            std::string::npos);
  // Each line must open with 14 digits. A shorter line brings its own line feed into the substring
  // and fails too. The ASSERT also keeps the loop finite: without a final line feed, fim + 1 would
  // wrap to 0 and start over.
  for (size_t de = 0; de < log.size();) {
    const size_t fim = log.find('\n', de);
    ASSERT_NE(fim, std::string::npos);
    EXPECT_EQ(log.substr(de, 14).find_first_not_of("0123456789"),
              std::string::npos);
    de = fim + 1;
  }
}

// The benchmark's 1 MB sale: its authorised CF-e, larger by what the device
// adds, still fits the reply and the decoded document.
TEST_F(DocumentoTeste, VendaDeUmMegaCabeNaResposta) {
  auto& sat = Inicia("COM3");
  lib_.AbreSerialSAT(3, 0, 0, 0, 0);
  const std::string venda = VendaDeTamanho(1u << 20);
  // Guards the premise: a smaller sale would pass without testing the size.
  ASSERT_GE(venda.size(), 1u << 20);
  const std::vector<std::string> campos =
      CamposResposta(lib_.EnviarDadosVenda(1, "12345678", venda.c_str()));
  ASSERT_EQ(campos.size(), 12u);
  EXPECT_EQ(campos[1], "06000");
  const std::string cfe = lib_.Base64ToAscii();
  ASSERT_TRUE(sat.UltimaVenda());
  // Compared with the simulator's own copy, so a document cut short or altered on the way is
  // caught.
  EXPECT_EQ(cfe, sat.UltimaVenda()->xml);
  EXPECT_GT(cfe.size(), venda.size());
  // Base64 writes 4 characters for 3 bytes, so 1 MiB of XML already takes 1398104; the 2 MiB bound
  // leaves room for a document of nearly 1.5 MiB.
  EXPECT_LT(campos[6].size(), 2u << 20);
}

}  // namespace
