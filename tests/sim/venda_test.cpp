// EnviarDadosVenda: the compressed sale in, the compressed authorised CF-e
// out.
#include <gtest/gtest.h>

#include "sat_teste.h"
#include "sim/dispositivo.h"
#include "sim/documentos/chave_acesso.h"

namespace satsim {
namespace {

using satsim_teste::Bytes;
using satsim_teste::Campos;
using satsim_teste::Comprime;
using satsim_teste::DecodificaBase64;
using satsim_teste::kInstante;
using satsim_teste::ParaBytes;
using satsim_teste::ParaTexto;
using satsim_teste::PedidoVenda;
using satsim_teste::VendaExemplo;

// The clock is pinned to kInstante, so the timestamp in a reply can be compared exactly. The state
// is left at its default, which the authorising tests rely on.
ConfiguracaoDispositivo Configuracao() {
  ConfiguracaoDispositivo c;
  c.relogio = [] { return kInstante; };
  c.semente = 7;
  return c;
}

// The twelve fields of a success reply as the host gets them.
std::vector<std::string> CamposVenda(const Bytes& r) {
  return Campos(satsim_teste::TextoDoHost("EnviarDadosVenda", r));
}

TEST(EnviarDadosVenda, AutorizaEDevolveOCfeComprimido) {
  Dispositivo d{Configuracao()};
  const Bytes r = d.Responde(PedidoVenda("000007", "12345678", VendaExemplo()));
  const std::string campos =
      "000007|06000|0000|Emitido com sucesso + conte\xfa"
      "do notas.|||";
  ASSERT_EQ(ParaTexto(r).substr(0, campos.size()), campos);
  // Only the length and the stream follow the sixth '|'.
  const size_t m = r[campos.size()] | r[campos.size() + 1] << 8 |
                   r[campos.size() + 2] << 16 | r[campos.size() + 3] << 24;
  EXPECT_EQ(campos.size() + 4 + m, r.size());

  const auto f = CamposVenda(r);
  ASSERT_EQ(f.size(), 12u);
  EXPECT_EQ(f[7], satsim_teste::Carimbo(kInstante));
  ASSERT_EQ(f[8].substr(0, 3), "CFe");
  const std::string chave = f[8].substr(3);
  EXPECT_TRUE(ChaveAcessoValida(chave)) << chave;
  EXPECT_EQ(f[9], "20.67");
  EXPECT_EQ(f[10], "12345678909");
  EXPECT_EQ(f[11].size(), 344u);  // 256 bytes in Base64

  const std::string cfe = DecodificaBase64(f[6]);
  EXPECT_NE(cfe.find("<infCFe Id=\"CFe" + chave + "\""), std::string::npos);
  EXPECT_NE(cfe.find("<nCFe>000001</nCFe>"), std::string::npos);
  EXPECT_NE(cfe.find("<dEmi>" + f[7].substr(0, 8) + "</dEmi>"),
            std::string::npos);
  EXPECT_NE(cfe.find("<hEmi>" + f[7].substr(8) + "</hEmi>"), std::string::npos);
  EXPECT_NE(cfe.find("<nserieSAT>900004019</nserieSAT>"), std::string::npos);
  EXPECT_NE(cfe.find("<vCFe>20.67</vCFe><vCFeLei12741>"), std::string::npos);
  EXPECT_NE(cfe.find("<CPF>12345678909</CPF>"), std::string::npos);
  EXPECT_NE(cfe.find("<assinaturaQRCODE>" + f[11] + "</assinaturaQRCODE>"),
            std::string::npos);
  EXPECT_NE(cfe.find("<DigestValue>"), std::string::npos);
  EXPECT_NE(cfe.find("<SignatureValue>"), std::string::npos);
  // The sale's UTF-8 text kept as it was.
  EXPECT_NE(cfe.find("<xProd>Caf\xc3\xa9</xProd>"), std::string::npos);
  EXPECT_EQ(cfe.substr(cfe.size() - 6), "</CFe>");

  const auto& ultima = d.UltimaVenda();
  ASSERT_TRUE(ultima);
  EXPECT_EQ(ultima->chave, chave);
  EXPECT_EQ(ultima->xml, cfe);
  EXPECT_EQ(ultima->total, "20.67");
}

// The key is read by offset: 35 at 0, the issuer's 14 digits at 6, 59 at 20, the nine digits of
// the device's serial number at 22 and the six of the receipt number at 31. The document is the
// same in both sales, so the number must come from the device.
TEST(EnviarDadosVenda, ChaveLevaEmitenteSerieENumero) {
  Dispositivo d{Configuracao()};
  d.Responde(PedidoVenda("000001", "12345678", VendaExemplo()));
  // A copy, because the next sale replaces what UltimaVenda gives.
  const std::string primeira = d.UltimaVenda()->chave;
  d.Responde(PedidoVenda("000002", "12345678", VendaExemplo()));
  const std::string segunda = d.UltimaVenda()->chave;
  for (const std::string& chave : {primeira, segunda}) {
    EXPECT_EQ(chave.substr(0, 2), "35");
    EXPECT_EQ(chave.substr(6, 14), "08723218000186");
    EXPECT_EQ(chave.substr(20, 2), "59");
    EXPECT_EQ(chave.substr(22, 9), "900004019");
  }
  EXPECT_EQ(primeira.substr(31, 6), "000001");
  EXPECT_EQ(segunda.substr(31, 6), "000002");
  EXPECT_EQ(d.UltimaVenda()->numeroCFe, 2u);
}

struct CasoErro {
  std::string nome;
  EstadoDispositivo estado;
  Bytes parametros;
  std::string esperado;  // the reply after the session field
};

void PrintTo(const CasoErro& c, std::ostream* os) { *os << c.nome; }

Bytes ComCodigo(std::string_view codigo, const Bytes& resto) {
  Bytes p = ParaBytes(codigo);
  p.push_back('|');
  p.insert(p.end(), resto.begin(), resto.end());
  return p;
}

// n is given apart from the stream so that a case can state a wrong length. Low byte first: 300
// goes out as 2C 01 00 00.
Bytes ComTamanho(const Bytes& fluxo, uint32_t n) {
  Bytes p = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
             static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 24)};
  p.insert(p.end(), fluxo.begin(), fluxo.end());
  return p;
}

const std::string kInvalido =
    "|06010|1999|Rejei\xe7\xe3o: XML mal formado ou ileg\xed"
    "vel||";
// Just the beginning of the text: a case adds the path of the element not found and the closing
// "||".
const std::string kLeiaute =
    "|06010|1001|Rejei\xe7\xe3o: elemento obrigat\xf3rio ausente ou fora do "
    "leiaute: ";

std::vector<CasoErro> CasosErro() {
  const Bytes venda = satsim_teste::ParametrosVenda("12345678", VendaExemplo());
  const Bytes semCfe = Comprime("<Venda><infCFe></infCFe></Venda>");
  const Bytes semInf = Comprime("<CFe><ide></ide></CFe>");
  const Bytes bom = Comprime(VendaExemplo());
  // Sent with a length of 20, which agrees with the bytes present, so the cut shows up only when
  // the stream is inflated.
  const Bytes cortado(bom.begin(), bom.begin() + 20);
  // Each row has one fault. The two state rows carry a good code and a good sale, so the state
  // alone decides the reply. In the document rows the device is active and the code right;
  // TamanhoAlemDosBytes announces one byte more than it sends.
  return {
      {"CodigoErrado", EstadoDispositivo::ativo,
       satsim_teste::ParametrosVenda("1234567", VendaExemplo()),
       "|06001|0000|C\xf3"
       "digo de ativa\xe7\xe3o inv\xe1lido.||"},
      {"NaoAtivado", EstadoDispositivo::naoAtivado, venda,
       "|06002|0000|SAT ainda n\xe3o ativado.||"},
      {"Bloqueado", EstadoDispositivo::bloqueado, venda,
       "|06006|0000|SAT bloqueado pelo contribuinte||"},
      {"SemDocumento", EstadoDispositivo::ativo, ParaBytes("12345678|"),
       kInvalido},
      {"NaoInfla", EstadoDispositivo::ativo,
       ComCodigo("12345678", ComTamanho(ParaBytes("nada disso"), 10)),
       kInvalido},
      {"FluxoCortado", EstadoDispositivo::ativo,
       ComCodigo("12345678", ComTamanho(cortado, 20)), kInvalido},
      {"TamanhoAlemDosBytes", EstadoDispositivo::ativo,
       ComCodigo("12345678",
                 ComTamanho(bom, static_cast<uint32_t>(bom.size() + 1))),
       kInvalido},
      {"SemCFe", EstadoDispositivo::ativo,
       ComCodigo("12345678",
                 ComTamanho(semCfe, static_cast<uint32_t>(semCfe.size()))),
       kLeiaute + "CFe||"},
      {"SemInfCFe", EstadoDispositivo::ativo,
       ComCodigo("12345678",
                 ComTamanho(semInf, static_cast<uint32_t>(semInf.size()))),
       kLeiaute + "CFe/infCFe||"},
  };
}

class VendaRecusada : public testing::TestWithParam<CasoErro> {};

TEST_P(VendaRecusada, SeisCamposENadaDepois) {
  ConfiguracaoDispositivo c = Configuracao();
  c.estado = GetParam().estado;
  Dispositivo d{c};
  Bytes pedido = ParaBytes("000009|EnviarDadosVenda|");
  pedido.insert(pedido.end(), GetParam().parametros.begin(),
                GetParam().parametros.end());
  // Compared whole: a refusal has five '|' and ends there, while a success has a sixth, followed
  // by the length and the stream.
  EXPECT_EQ(ParaTexto(d.Responde(pedido)), "000009" + GetParam().esperado);
  EXPECT_FALSE(d.UltimaVenda());
}

INSTANTIATE_TEST_SUITE_P(Casos, VendaRecusada, testing::ValuesIn(CasosErro()),
                         [](const auto& i) { return i.param.nome; });

TEST(EnviarDadosVenda, DocumentoAcimaDe1500KbDa06005) {
  Dispositivo d{Configuracao()};
  // 1600 * 1024 is 1638400 letters, over the limit whether a KB is 1000 or 1024 bytes. A run of
  // one letter compresses to very little, so it is the inflated size that gets refused.
  const std::string grande =
      "<CFe><infCFe>" + std::string(1600 * 1024, 'a') + "</infCFe></CFe>";
  EXPECT_EQ(ParaTexto(d.Responde(PedidoVenda("000001", "12345678", grande))),
            "000001|06005|0000|Tamanho do CF-e-SAT superior a 1.500KB||");
}

TEST(EnviarDadosVenda, RecusaNaoApagaAUltimaVenda) {
  Dispositivo d{Configuracao()};
  d.Responde(PedidoVenda("000001", "12345678", VendaExemplo()));
  const std::string chave = d.UltimaVenda()->chave;
  d.Responde(PedidoVenda("000002", "errado", VendaExemplo()));
  ASSERT_TRUE(d.UltimaVenda());
  EXPECT_EQ(d.UltimaVenda()->chave, chave);
}

}  // namespace
}  // namespace satsim
