// The sale through the real library and a simulated SAT: the receipt comes
// back in the reply and decoded; session numbers of the real build.
#include <zlib.h>

#include <string>
#include <thread>
#include <vector>

#include "ambiente.h"
#include "venda_exemplo.h"

namespace {

// The literal is split because a hex escape takes in as many hex digits as follow it: unsplit,
// \xfa would also swallow the "d" of "do". The reply carries Latin-1 bytes, so this is compared
// byte for byte.
const std::string kEmitida =
    "Emitido com sucesso + conte\xfa"
    "do notas.";

// The sale text that a request frame carries: after "%06d|EnviarDadosVenda|",
// the activation code, '|', the 4-byte length N and N bytes of zlib stream.
std::string VendaNoQuadro(const std::vector<uint8_t>& quadro,
                          const std::string& prefixo) {
  // The text starts after the frame's first 8 bytes and stops before its last one, so the frame
  // must hold at least 9 bytes for the range to be valid.
  std::string carga(quadro.begin() + 8, quadro.end() - 1);
  EXPECT_EQ(carga.substr(0, prefixo.size()), prefixo);
  const std::string resto = carga.substr(prefixo.size());
  uint32_t n = 0;
  // The length is little-endian: bytes 10 27 00 00 give 0x2710, or 10000. The cast to uint8_t
  // comes first because a negative char would otherwise not fit the unsigned type.
  for (int i = 0; i < 4; ++i) n |= uint32_t{uint8_t(resto[i])} << 8 * i;
  EXPECT_EQ(n, resto.size() - 4);
  std::string texto(4 << 20, '\0');
  // tamanho goes in as the room available and comes back as the bytes written. A text over 4 MiB
  // would give Z_BUF_ERROR instead of Z_OK.
  uLongf tamanho = texto.size();
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(texto.data()), &tamanho,
                       reinterpret_cast<const Bytef*>(resto.data() + 4), n),
            Z_OK);
  texto.resize(tamanho);
  return texto;
}

class VendaTeste : public Ambiente {};

TEST_F(VendaTeste, VendaRealIdaEVoltaComOCFeDecodificado) {
  auto& sat = Inicia("COM3");
  lib_.AbreSerialSAT(3, 0, 0, 0, 0);
  const std::string venda = VendaExemplo(200);
  ASSERT_GT(venda.size(), 60000u);
  const std::string resposta =
      lib_.EnviarDadosVenda(9, "12345678", venda.c_str());
  EXPECT_EQ(lib_.Codigo(), 0);
  EXPECT_EQ(lib_.Mensagem(), "Codigo: 06000.\n" + kEmitida);
  // The host gets the twelve fields of a sale.
  const std::vector<std::string> campos = CamposResposta(resposta);
  ASSERT_EQ(campos.size(), 12u) << resposta.substr(0, 200);
  const std::vector<std::string> inicio(campos.begin(), campos.begin() + 6);
  EXPECT_EQ(inicio, (std::vector<std::string>{"000009", "06000", "0000",
                                              kEmitida, "", ""}));
  EXPECT_EQ(campos[6].find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                "0123456789+/="),
            std::string::npos);
  auto autorizada = sat.UltimaVenda();
  ASSERT_TRUE(autorizada.has_value());
  // The receipt alone: it ends exactly with its root element.
  const std::string cfe = lib_.Base64ToAscii();
  EXPECT_EQ(cfe, autorizada->xml);
  ASSERT_GE(cfe.size(), 6u);
  EXPECT_EQ(cfe.substr(cfe.size() - 6), "</CFe>");
  // The later fields agree with the receipt.
  EXPECT_EQ(campos[8], "CFe" + autorizada->chave);
  EXPECT_NE(cfe.find("Id=\"" + campos[8] + "\""), std::string::npos);
  EXPECT_NE(cfe.find("<vCFe>" + campos[9] + "</vCFe>"), std::string::npos);
  EXPECT_EQ(campos[7].size(), 14u);
  EXPECT_NE(cfe.find("<dEmi>" + campos[7].substr(0, 8) + "</dEmi>"),
            std::string::npos);
  EXPECT_NE(cfe.find("<hEmi>" + campos[7].substr(8) + "</hEmi>"),
            std::string::npos);
  EXPECT_FALSE(campos[11].empty());
  // The sale went out with its CFe start tag stripped of its attributes.
  std::string aparada = venda;
  aparada.replace(aparada.find("<CFe versao=\"0.07\">"), 19, "<CFe>");
  EXPECT_EQ(VendaNoQuadro(sat.QuadrosRecebidos().at(0),
                          "000009|EnviarDadosVenda|12345678|"),
            aparada);
  EXPECT_NE(autorizada->xml.find("A\xc3\x87\xc3\x9a"
                                 "CAR com ma\xc3\xa7\xc3\xa3 n\xc2\xba 200"),
            std::string::npos);
}

// A refusal is still a completed exchange: Codigo() stays 0 and the reason is found only in the
// reply and the message.
TEST_F(VendaTeste, RecusasDoDispositivo) {
  struct Caso {
    const char* nome;
    satsim::EstadoDispositivo estado;
    const char* codigo;
    const char* venda;
    const char* resultado;
  };
  const Caso casos[] = {
      {"codigo errado", satsim::EstadoDispositivo::ativo, "00000000",
       "<CFe><infCFe/></CFe>", "06001"},
      {"nao ativado", satsim::EstadoDispositivo::naoAtivado, "12345678",
       "<CFe><infCFe/></CFe>", "06002"},
      {"bloqueado", satsim::EstadoDispositivo::bloqueado, "12345678",
       "<CFe><infCFe/></CFe>", "06006"},
      {"documento ilegivel", satsim::EstadoDispositivo::ativo, "12345678",
       "isto nao e um CF-e", "06010"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    satsim::ConfiguracaoSimulador config;
    config.dispositivo.estado = c.estado;
    // The previous simulator goes before a new one takes COM3. The library then closes and reopens
    // the port, so that it talks to the new device and not to the old connection.
    sims_.clear();
    Inicia("COM3", config);
    lib_.CloseSerial();
    lib_.AbreSerialSAT(3, 0, 0, 0, 0);
    const std::string resposta = lib_.EnviarDadosVenda(1, c.codigo, c.venda);
    EXPECT_EQ(lib_.Codigo(), 0);
    // "000001|" fills positions 0 to 6, so the code starts at 7; the 6 characters are its five
    // digits and the separator.
    EXPECT_EQ(resposta.substr(7, 6), std::string(c.resultado) + "|");
    EXPECT_EQ(CamposResposta(resposta).size(), 6u) << resposta;
    // 15 characters are "Codigo: " (8), the code (5) and ".\n" (2); the text after them is not
    // compared.
    EXPECT_EQ(lib_.Mensagem().substr(0, 15),
              "Codigo: " + std::string(c.resultado) + ".\n");
    EXPECT_STREQ(lib_.Base64ToAscii(), "");
  }
}

// Through the library, which strips what follows "CFe" up to '>': a
// self-closed root is judged by the layout (no infCFe), and a sale declared
// in another encoding than UTF-8 is refused naming it.
TEST_F(VendaTeste, RaizAutoFechadaECodificacao) {
  const std::string latin1 = [] {
    std::string v = VendaExemplo(1);
    v.replace(v.find("\"UTF-8\""), 7, "\"ISO-8859-1\"");
    return v;
  }();
  const struct {
    std::string venda, rejeicao, fim;
  } casos[] = {
      {"<?xml version=\"1.0\"?><CFe/>", "1001", ": CFe/infCFe"},
      {"<CFe versao=\"0.07\"/>", "1001", ": CFe/infCFe"},
      {latin1, "1999", "UTF-8): ISO-8859-1"},
  };
  Inicia("COM3");
  lib_.AbreSerialSAT(3, 0, 0, 0, 0);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.venda.substr(0, 60));
    const auto campos =
        CamposResposta(lib_.EnviarDadosVenda(1, "12345678", c.venda.c_str()));
    ASSERT_EQ(campos.size(), 6u);
    EXPECT_EQ(campos[1], "06010");
    EXPECT_EQ(campos[2], c.rejeicao);
    ASSERT_GE(campos[3].size(), c.fim.size());
    EXPECT_EQ(campos[3].substr(campos[3].size() - c.fim.size()), c.fim);
  }
}

TEST_F(VendaTeste, DispositivoMudoNaVenda) {
  satsim::ConfiguracaoSimulador c;
  c.falha.modo = satsim::ModoFalha::silencio;
  Inicia("COM3", c);
  lib_.AbreSerialSAT(3, 0, 0, 0, 0);
  lib_.EnviarDadosVenda(1, "12345678", VendaExemplo(2).c_str());
  // With no reply, the failure shows in Codigo() as well, unlike a refusal by the device, and
  // there is no receipt to decode.
  EXPECT_EQ(lib_.Codigo(), 32768);
  EXPECT_EQ(lib_.Mensagem(), "Codigo: 9999.\n");
  EXPECT_STREQ(lib_.Base64ToAscii(), "");
}

TEST_F(VendaTeste, NumerosDeSessaoNumaThreadNova) {
  std::vector<int32_t> numeros;
  // The expected numbers are those of a thread that has drawn none before. The join ends the
  // thread before numeros is read, so the vector needs no lock.
  std::thread([&] {
    for (int i = 0; i < 3; ++i) numeros.push_back(lib_.GeraNumeroSessao());
  }).join();
  EXPECT_EQ(numeros, (std::vector<int32_t>{18508, 3486, 445}));
  lib_.ConfiguraTimeout(1);
}

}  // namespace
