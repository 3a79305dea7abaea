// The sale through the DLL: a real-sized CF-e to the COM3 SAT, what went on
// the wire, the device's refusal, and a device that never answers.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ambiente.h"
#include "biblioteca.h"
#include "quadros_gravados.h"
#include "venda_exemplo.h"

namespace {

using Venda = TesteDll;

const std::string kEmitida =
    "Emitido com sucesso + conte\xfa"
    "do notas.";
constexpr char kTempoEsgotado[] =
    "Timeout na comunica\xe7\xe3o com o equipamento.";
constexpr char kBase64[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Standard Base64 of a text made of its 64 characters and '=' padding.
std::string DecodificaBase64(const std::string& texto) {
  std::string saida;
  std::uint32_t acumulado = 0;
  int bits = 0;
  for (char c : texto) {
    if (c == '=') break;
    const char* p = std::char_traits<char>::find(kBase64, 64, c);
    if (p == nullptr) return "(not Base64)";
    acumulado = acumulado << 6 | static_cast<std::uint32_t>(p - kBase64);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      saida += static_cast<char>(acumulado >> bits & 0xff);
    }
  }
  return saida;
}

// The value of the attribute Id of the infCFe start tag, or "".
std::string IdInfCFe(const std::string& xml) {
  const std::size_t tag = xml.find("<infCFe ");
  if (tag == std::string::npos) return "";
  const std::size_t fim = xml.find('>', tag);
  const std::size_t id = xml.find(" Id=\"", tag);
  if (id == std::string::npos || id > fim) return "";
  const std::size_t inicio = id + 5;
  return xml.substr(inicio, xml.find('"', inicio) - inicio);
}

bool ChaveDeAcesso(const std::string& id) {
  return id.size() == 47 && id.compare(0, 3, "CFe") == 0 &&
         id.find_first_not_of("0123456789", 3) == std::string::npos;
}

// The sale text that a request payload carries after `prefixo`: the 4-byte
// little-endian length N, then N bytes of zlib stream, inflated.
std::string VendaNaCarga(const std::string& carga, const std::string& prefixo) {
  EXPECT_EQ(carga.substr(0, prefixo.size()), prefixo);
  if (carga.size() < prefixo.size() + 4) return "";
  const std::string resto = carga.substr(prefixo.size());
  std::uint32_t n = 0;
  for (int i = 0; i < 4; ++i)
    n |= std::uint32_t{static_cast<unsigned char>(resto[i])} << 8 * i;
  EXPECT_EQ(n, resto.size() - 4);
  std::string texto(4 << 20, '\0');
  uLongf tamanho = texto.size();
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(texto.data()), &tamanho,
                       reinterpret_cast<const Bytef*>(resto.data() + 4),
                       static_cast<uLong>(resto.size() - 4)),
            Z_OK);
  texto.resize(tamanho);
  return texto;
}

TEST_F(Venda, VendaRealComOCFeAutorizadoDecodificado) {
  dll.AbreSerialSAT(PortaSat(), 0, 0, 0, 0);
  const std::string venda = VendaExemplo(200);
  ASSERT_GT(venda.size(), 60000u);
  const std::size_t antes = TamanhoGravacao();
  const std::string resposta =
      dll.EnviarDadosVenda(9, "12345678", venda.c_str());

  RegistroStatus status = LeStatus(dll);
  EXPECT_EQ(status.codigo, 0);
  EXPECT_EQ(status.mensagem, "Codigo: 06000.\n" + kEmitida);
  // The twelve fields of a sale: the device's six, then the inflated text.
  const std::vector<std::string> campos = CamposResposta(resposta);
  ASSERT_EQ(campos.size(), 12u) << resposta.substr(0, 200);
  EXPECT_EQ(resposta.substr(0, 18 + kEmitida.size() + 3),
            "000009|06000|0000|" + kEmitida + "|||");
  const std::string& base64 = campos[6];
  ASSERT_FALSE(base64.empty());
  EXPECT_EQ(base64.find_first_not_of(std::string(kBase64) + "="),
            std::string::npos);

  // The receipt alone, ending at its root element, agreeing with the
  // fields after it.
  const std::string cfe = dll.Base64ToAscii();
  EXPECT_EQ(cfe, DecodificaBase64(base64));
  ASSERT_GE(cfe.size(), 6u);
  EXPECT_EQ(cfe.substr(cfe.size() - 6), "</CFe>");
  EXPECT_TRUE(ChaveDeAcesso(IdInfCFe(cfe))) << IdInfCFe(cfe);
  EXPECT_EQ(campos[8], IdInfCFe(cfe));
  EXPECT_NE(cfe.find("<vCFe>" + campos[9] + "</vCFe>"), std::string::npos);
  for (int item : {1, 200})
    EXPECT_NE(cfe.find("A\xc3\x87\xc3\x9a"
                       "CAR com ma\xc3\xa7\xc3\xa3 n\xc2\xba " +
                       std::to_string(item) + "</xProd>"),
              std::string::npos)
        << item;

  // On the wire: the CFe start tag stripped of its attributes, the rest of
  // the sale as given.
  std::vector<QuadroGravado> quadros = QuadrosGravadosDesde(antes);
  ASSERT_EQ(quadros.size(), 1u);
  std::string aparada = venda;
  aparada.replace(aparada.find("<CFe versao=\"0.07\">"), 19, "<CFe>");
  EXPECT_EQ(VendaNaCarga(quadros[0].carga, "000009|EnviarDadosVenda|12345678|"),
            aparada);
}

TEST_F(Venda, CodigoDeAtivacaoErradoDaSeisCamposSemDocumento) {
  dll.AbreSerialSAT(PortaSat(), 0, 0, 0, 0);
  const std::string resposta =
      dll.EnviarDadosVenda(4, "00000000", VendaExemplo(2).c_str());
  // Six fields, five '|', nothing after them.
  std::vector<std::string> campos = CamposResposta(resposta);
  ASSERT_EQ(campos.size(), 6u) << resposta;
  EXPECT_EQ(campos[0], "000004");
  EXPECT_EQ(campos[1], "06001");
  RegistroStatus status = LeStatus(dll);
  EXPECT_EQ(status.codigo, 0);
  EXPECT_EQ(status.mensagem, "Codigo: 06001.\n" + campos[3]);
  EXPECT_STREQ(dll.Base64ToAscii(), "");
}

TEST_F(Venda, PortaFechadaDepoisDaTrocaEsvaziaODocumento) {
  dll.AbreSerialSAT(PortaSat(), 0, 0, 0, 0);
  dll.EnviarDadosVenda(1, "12345678", VendaExemplo(2).c_str());
  ASSERT_STRNE(dll.Base64ToAscii(), "");

  // The silent device: the exchange runs out of time and closes the port.
  dll.CloseSerial();
  dll.AbreSerialSAT(PortaMuda(), 0, 0, 0, 0);
  EXPECT_EQ(
      std::string(dll.EnviarDadosVenda(2, "12345678", VendaExemplo(2).c_str())),
      std::string("000002|9999|") + kTempoEsgotado);
  RegistroStatus status = LeStatus(dll);
  EXPECT_EQ(status.codigo, 32768);
  EXPECT_EQ(status.mensagem, "Codigo: 9999.\n");
  EXPECT_STREQ(dll.Base64ToAscii(), "");
  EXPECT_EQ(dll.CloseSerial(), 0);
}

}  // namespace
