// Every rule the device checks on a sale or a cancellation: each refusal in
// the six-field layout, with its result code, its rejection code in the
// third field and a message that names the rule and the element.
#include "sim/documentos/regras.h"

#include <gtest/gtest.h>

#include "sat_teste.h"

namespace satsim {
namespace {

using satsim_teste::Campos;
using satsim_teste::CancelamentoExemplo;
using satsim_teste::PedidoVenda;
using satsim_teste::SatDeTeste;
using satsim_teste::VendaExemplo;

// The sale with the first `de` replaced by `para`.
std::string Troca(std::string xml, std::string_view de, std::string_view para) {
  const size_t p = xml.find(de);
  EXPECT_NE(p, std::string::npos) << de;
  if (p != std::string::npos) xml.replace(p, de.size(), para);
  return xml;
}

struct CasoRegra {
  std::string nome;
  std::string venda;
  std::string codigo;    // field 2
  std::string rejeicao;  // field 3
  std::string elemento;  // named at the end of the message
};

void PrintTo(const CasoRegra& c, std::ostream* os) { *os << c.nome; }

std::string SemOsItens(std::string xml) {
  const size_t de = xml.find("<det ");
  const size_t ate = xml.find("<total>");
  return xml.erase(de, ate - de);
}

std::vector<CasoRegra> CasosVenda() {
  const std::string v = VendaExemplo();
  const std::string p = "det[2]/prod";
  return {
      {"XmlMalFormado", "<CFe><infCFe></CFe>", "06010", "1999", ""},
      {"TagsTrocadas", Troca(v, "</emit>", "</emitx>"), "06010", "1999", ""},
      {"SemPagamento",
       Troca(v, "<pgto><MP><cMP>01</cMP><vMP>30.00</vMP></MP></pgto>", ""),
       "06010", "1001", "infCFe/pgto"},
      {"SemNumeroCaixa", Troca(v, "<numeroCaixa>001</numeroCaixa>", ""),
       "06010", "1001", "ide/numeroCaixa"},
      {"ItemSemCfop", Troca(v, "<CFOP>5102</CFOP><uCom>kg", "<uCom>kg"),
       "06010", "1001", p + "/CFOP"},
      {"SoftwareHouseOutra",
       Troca(v, "<CNPJ>16716114000172</CNPJ>", "<CNPJ>11222333000181</CNPJ>"),
       "06004", "1455", "ide/CNPJ"},
      {"SignAcOutro",
       Troca(v, "GESTAO E RETAGUARDA DO SAT", "GESTAO E RETAGUARDA"), "06004",
       "1456", "ide/signAC"},
      {"EmitenteOutro",
       Troca(v, "<CNPJ>08723218000186</CNPJ>", "<CNPJ>61099008000141</CNPJ>"),
       "06010", "1210", "emit/CNPJ"},
      {"IeOutra", Troca(v, "149626224113", "111111111111"), "06010", "1211",
       "emit/IE"},
      {"SemItens", SemOsItens(v), "06010", "1220", "infCFe/det"},
      {"ItemForaDeSequencia", Troca(v, "nItem=\"2\"", "nItem=\"3\""), "06010",
       "1221", "det[2]"},
      {"QuantidadeComDuasDecimais",
       Troca(v, "<qCom>0.5000</qCom>", "<qCom>0.50</qCom>"), "06010", "1240",
       p + "/qCom"},
      {"ValorUnitarioComQuatro",
       Troca(v, "<vUnCom>3.333</vUnCom>", "<vUnCom>3.3330</vUnCom>"), "06010",
       "1240", p + "/vUnCom"},
      {"DescontoComVirgula",
       Troca(v, "<vDesc>1.00</vDesc>", "<vDesc>1,00</vDesc>"), "06010", "1240",
       p + "/vDesc"},
      {"ValorDoItemAlemDoLeiaute",
       Troca(Troca(v, "<qCom>0.5000</qCom>", "<qCom>99999999999.9999</qCom>"),
             "<vUnCom>3.333</vUnCom>", "<vUnCom>9999999999.999</vUnCom>"),
       "06010", "1240", p + "/vProd"},
      {"ZeroAEsquerda", Troca(v, "<vMP>30.00</vMP>", "<vMP>030.00</vMP>"),
       "06010", "1240", "pgto/MP[1]/vMP"},
      {"IndRegraDesconhecido",
       Troca(v, "<indRegra>A</indRegra><vDesc>",
             "<indRegra>X</indRegra><vDesc>"),
       "06010", "1241", p + "/indRegra"},
      {"SemIcms",
       Troca(v,
             "<ICMS><ICMSSN102><Orig>0</Orig><CSOSN>102</CSOSN></ICMSSN102>"
             "</ICMS>",
             ""),
       "06010", "1250", "det[1]/imposto"},
      {"GrupoDeIcmsDesconhecido",
       Troca(v, "ICMSSN102><Orig>0</Orig><CSOSN>102</CSOSN></ICMSSN102>",
             "ICMS99><Orig>0</Orig><CSOSN>102</CSOSN></ICMS99>"),
       "06010", "1250", "det[1]/imposto/ICMS/ICMS99"},
      {"DescontoMaiorQueOItem",
       Troca(v, "<vDesc>1.00</vDesc>", "<vDesc>1.68</vDesc>"), "06010", "1260",
       p + "/vDesc"},
      {"DescontoEAcrescimoJuntos",
       Troca(v, "<total>",
             "<total><DescAcrEntr><vDescSubtot>1.00</vDescSubtot>"
             "<vAcresSubtot>1.00</vAcresSubtot></DescAcrEntr>"),
       "06010", "1270", "total/DescAcrEntr"},
      {"DescontoDoTotalInteiro",
       Troca(v, "<total>",
             "<total><DescAcrEntr><vDescSubtot>20.67</vDescSubtot>"
             "</DescAcrEntr>"),
       "06010", "1271", "total/DescAcrEntr/vDescSubtot"},
      {"MeioDePagamentoDesconhecido",
       Troca(v, "<cMP>01</cMP>", "<cMP>07</cMP>"), "06010", "1280",
       "pgto/MP[1]/cMP"},
      {"PagoMenosQueOTotal", Troca(v, "<vMP>30.00</vMP>", "<vMP>20.66</vMP>"),
       "06010", "1282", "pgto"},
  };
}

class VendaRecusadaPorRegra : public testing::TestWithParam<CasoRegra> {};

TEST_P(VendaRecusadaPorRegra, SeisCamposComOCodigoEARegra) {
  const CasoRegra& c = GetParam();
  SatDeTeste sat;
  const auto f = Campos(sat.Envia(PedidoVenda("000042", "12345678", c.venda)));
  ASSERT_EQ(f.size(), 6u) << satsim_teste::Junta(f);
  EXPECT_EQ(f[0], "000042");
  EXPECT_EQ(f[1], c.codigo);
  EXPECT_EQ(f[2], c.rejeicao);
  const RecusaDocumento recusa{[&] {
                                 for (const TextoRegra& t : kRegras)
                                   if (t.rejeicao == c.rejeicao) return t.regra;
                                 return Regra::xmlMalFormado;
                               }(),
                               c.elemento};
  EXPECT_EQ(f[3], recusa.Mensagem());
  EXPECT_EQ(f[3].rfind("Rejei\xe7\xe3o: ", 0), 0u) << f[3];
  EXPECT_EQ(f[4], "");
  EXPECT_EQ(f[5], "");
  EXPECT_FALSE(sat.Dispositivo().UltimaVenda());
}

INSTANTIATE_TEST_SUITE_P(Regras, VendaRecusadaPorRegra,
                         testing::ValuesIn(CasosVenda()),
                         [](const auto& i) { return i.param.nome; });

TEST(VendaRecusadaPorRegra, TabelaSemCodigoRepetido) {
  for (size_t i = 0; i < kRegras.size(); ++i)
    for (size_t j = i + 1; j < kRegras.size(); ++j)
      EXPECT_NE(kRegras[i].rejeicao, kRegras[j].rejeicao);
}

TEST(VendaRecusadaPorRegra, SemVinculoComSoftwareHouse06003) {
  ConfiguracaoDispositivo c;
  c.estado = EstadoDispositivo::naoAtivado;
  SatDeTeste sat(c);
  sat.Envia("000001|AtivarSAT|1|segredo|08723218000186|35");
  EXPECT_EQ(satsim_teste::Junta(sat.Vende("000002", "segredo")),
            "000002|06003|0000|SAT n\xe3o vinculado ao AC||");
}

// A device fresh from the factory, activated and associated with values of
// its own, refuses the development kit's.
TEST(VendaRecusadaPorRegra, DispositivoNovoRecusaOsValoresDoKit) {
  ConfiguracaoDispositivo c;
  c.estado = EstadoDispositivo::naoAtivado;
  SatDeTeste sat(c);
  ASSERT_EQ(sat.Campos("000001|AtivarSAT|1|segredo|61099008000141|35")[1],
            "04000");
  ASSERT_EQ(sat.Campos("000002|AssociarAssinatura|segredo|"
                       "1122233300018161099008000141|" +
                       std::string(satsim_teste::kAssinaturaTeste))[1],
            "13000");
  const std::string kit = VendaExemplo();
  const auto f = Campos(sat.Envia(PedidoVenda("000003", "segredo", kit)));
  ASSERT_EQ(f.size(), 6u);
  EXPECT_EQ(f[1], "06004");
  EXPECT_EQ(f[2], "1455");
  // With the device's software house and signAC, the kit's emitter is next.
  std::string venda =
      Troca(kit, "<CNPJ>16716114000172</CNPJ>", "<CNPJ>11222333000181</CNPJ>");
  venda = Troca(venda, satsim_teste::kAssinaturaDesenvolvimento,
                satsim_teste::kAssinaturaTeste);
  auto g = Campos(sat.Envia(PedidoVenda("000004", "segredo", venda)));
  ASSERT_EQ(g.size(), 6u);
  EXPECT_EQ(g[1], "06010");
  EXPECT_EQ(g[2], "1210");
  // Its own emitter goes; no IE was given to it, so none is checked.
  venda = Troca(venda, "<CNPJ>08723218000186</CNPJ>",
                "<CNPJ>61099008000141</CNPJ>");
  g = Campos(sat.Envia(PedidoVenda("000005", "segredo", venda)));
  ASSERT_EQ(g.size(), 12u);
  EXPECT_EQ(g[1], "06000");
  EXPECT_EQ(g[8].substr(9, 14), "61099008000141");
}

// A development device fresh from the factory associates with the kit's
// CNPJs and its plain-text signAC, and then authorises the kit's sale; a
// sale that carries another signAC is refused by the association.
TEST(VendaRecusadaPorRegra, DispositivoNovoAssociaOKitEVendeComEle) {
  ConfiguracaoDispositivo c;
  c.estado = EstadoDispositivo::naoAtivado;
  SatDeTeste sat(c);
  ASSERT_EQ(sat.Campos("000001|AtivarSAT|1|segredo|08723218000186|35")[1],
            "04000");
  const std::string kit = VendaExemplo();
  EXPECT_EQ(Campos(sat.Envia(PedidoVenda("000002", "segredo", kit)))[1],
            "06003");
  ASSERT_EQ(
      sat.Campos("000003|AssociarAssinatura|segredo|"
                 "1671611400017208723218000186|" +
                 std::string(satsim_teste::kAssinaturaDesenvolvimento))[1],
      "13000");
  EXPECT_EQ(Campos(sat.Envia(PedidoVenda("000004", "segredo", kit)))[1],
            "06000");
  const auto f = Campos(
      sat.Envia(PedidoVenda("000005", "segredo",
                            Troca(kit, satsim_teste::kAssinaturaDesenvolvimento,
                                  satsim_teste::kAssinaturaTeste))));
  ASSERT_EQ(f.size(), 6u);
  EXPECT_EQ(f[1], "06004");
  EXPECT_EQ(f[2], "1456");
}

struct CasoCancelamento {
  std::string nome;
  // The key sent and the document, from the sale's chaveConsulta.
  std::function<std::string(const std::string&)> chave;
  std::function<std::string(const std::string&)> documento;
  std::string codigo;
  std::string rejeicao;
};

void PrintTo(const CasoCancelamento& c, std::ostream* os) { *os << c.nome; }

std::string OutraChave(const std::string& chave) {
  std::string k = chave;
  k.back() = k.back() == '0' ? '1' : '0';
  return k;
}

class CancelamentoRecusadoPorRegra
    : public testing::TestWithParam<CasoCancelamento> {};

TEST_P(CancelamentoRecusadoPorRegra, SeisCamposComOCodigoEARegra) {
  const CasoCancelamento& c = GetParam();
  SatDeTeste sat;
  const auto venda = sat.Vende("000001");
  ASSERT_EQ(venda.size(), 12u);
  const auto f =
      Campos(sat.Envia("000002|CancelarUltimaVenda|12345678|" +
                       c.chave(venda[8]) + "|" + c.documento(venda[8])));
  ASSERT_EQ(f.size(), 6u) << satsim_teste::Junta(f);
  EXPECT_EQ(f[1], c.codigo);
  EXPECT_EQ(f[2], c.rejeicao);
  if (c.rejeicao != "0000") {
    EXPECT_EQ(f[3].rfind("Rejei\xe7\xe3o: ", 0), 0u);
  }
  EXPECT_FALSE(sat.Dispositivo().UltimaVenda()->cancelada);
}

INSTANTIATE_TEST_SUITE_P(
    Regras, CancelamentoRecusadoPorRegra,
    testing::Values(
        CasoCancelamento{"OutraVenda", OutraChave,
                         [](const std::string& k) {
                           return CancelamentoExemplo(OutraChave(k));
                         },
                         "07002", "0000"},
        CasoCancelamento{"ChCancDeOutraVenda",
                         [](const std::string& k) { return k; },
                         [](const std::string& k) {
                           return CancelamentoExemplo(OutraChave(k));
                         },
                         "07007", "1411"},
        CasoCancelamento{"SemChCanc", [](const std::string& k) { return k; },
                         [](const std::string& k) {
                           return Troca(CancelamentoExemplo(k),
                                        " chCanc=\"" + k + "\"", "");
                         },
                         "07007", "1001"},
        CasoCancelamento{"SignAcOutro", [](const std::string& k) { return k; },
                         [](const std::string& k) {
                           return CancelamentoExemplo(
                               k, satsim_teste::kAssinaturaTeste);
                         },
                         "07007", "1456"},
        CasoCancelamento{"SoftwareHouseOutra",
                         [](const std::string& k) { return k; },
                         [](const std::string& k) {
                           return Troca(CancelamentoExemplo(k),
                                        "16716114000172", "11222333000181");
                         },
                         "07007", "1455"},
        CasoCancelamento{"MalFormado", [](const std::string& k) { return k; },
                         [](const std::string& k) {
                           return Troca(CancelamentoExemplo(k), "</ide>",
                                        "</idx>");
                         },
                         "07007", "1999"},
        CasoCancelamento{"NaoECFeCanc", [](const std::string& k) { return k; },
                         [](const std::string&) {
                           return std::string("<CFe><infCFe/></CFe>");
                         },
                         "07007", "1001"}),
    [](const auto& i) { return i.param.nome; });

}  // namespace
}  // namespace satsim
