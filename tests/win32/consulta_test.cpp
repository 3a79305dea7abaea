// Round trips with the SAT on a COM port named by AbreSerialSAT, the frames
// they put on the wire, and CloseSerial.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "ambiente.h"
#include "biblioteca.h"

namespace {

using Consulta = TesteDll;

constexpr char kFalhaPorta[] = "Erro ao tentar abrir a porta de comunicacao!!";

TEST_F(Consulta, ConsultarSATNaPortaNomeada) {
  EXPECT_EQ(dll.AbreSerialSAT(PortaSat(), 0, 0, 0, 0), 0);
  std::string resposta = dll.ConsultarSAT(1);
  std::vector<std::string> campos = CamposResposta(resposta);
  ASSERT_GE(campos.size(), 3u) << resposta;
  EXPECT_EQ(campos[0], "000001");
  EXPECT_EQ(campos[1], "08000");
  // ConsultarSAT mirrors its whole reply into the error record.
  RegistroStatus status = LeStatus(dll);
  EXPECT_EQ(status.codigo, 0);
  EXPECT_EQ(status.mensagem, resposta);
  // One reply buffer, the same address on every call.
  EXPECT_EQ(dll.ConsultarSAT(2), dll.ConsultarSAT(3));
}

TEST_F(Consulta, ConsultarStatusOperacionalTrazONumeroDeSerie) {
  dll.AbreSerialSAT(PortaSat(), 0, 0, 0, 0);
  std::string resposta = dll.ConsultarStatusOperacional(2, "12345678");
  std::vector<std::string> campos = CamposResposta(resposta);
  ASSERT_GE(campos.size(), 7u) << resposta;
  EXPECT_EQ(campos[0], "000002");
  EXPECT_EQ(campos[1], "10000");
  EXPECT_EQ(campos[5], SerieSat());
  RegistroStatus status = LeStatus(dll);
  EXPECT_EQ(status.codigo, 0);
  EXPECT_EQ(status.mensagem, "");
}

// The request frames the device received, as satsim --verboso lists them:
// "seq N: <payload>" for each frame whose checksum matched, the line itself
// for any other.
std::vector<std::string> QuadrosRecebidos(const std::string& registro) {
  std::vector<std::string> quadros;
  const std::string marca = "satsim: <- ";
  std::size_t inicio = 0;
  while (inicio < registro.size()) {
    std::size_t fim = registro.find('\n', inicio);
    if (fim == std::string::npos) fim = registro.size();
    std::string linha = registro.substr(inicio, fim - inicio);
    inicio = fim + 1;
    if (linha.rfind(marca, 0) != 0) continue;
    linha.erase(0, marca.size());
    // "#K " counts the device's requests since it started.
    if (linha[0] == '#') linha.erase(0, linha.find(' ') + 1);
    quadros.push_back(linha);
  }
  return quadros;
}

TEST_F(Consulta, QuadrosNoFio) {
  const std::string registro = RegistroSat();
  ASSERT_FALSE(registro.empty()) << "the runner names the device's list";
  const std::size_t antes = QuadrosRecebidos(LeArquivo(registro)).size();

  dll.AbreSerialSAT(PortaSat(), 0, 0, 0, 0);
  dll.ConsultarSAT(1);
  dll.ConsultarStatusOperacional(2, "12345678");

  // One frame per command, checksums right, the sequence number counting
  // from 0 after load.
  std::vector<std::string> quadros = QuadrosRecebidos(LeArquivo(registro));
  quadros.erase(quadros.begin(), quadros.begin() + antes);
  EXPECT_EQ(quadros, (std::vector<std::string>{
                         "seq 0: 000001|ConsultarSAT",
                         "seq 1: 000002|ConsultarStatusOperacional|12345678"}));
}

TEST_F(Consulta, CloseSerialFechaSoQuandoHaPorta) {
  EXPECT_EQ(dll.CloseSerial(), 0);
  dll.AbreSerialSAT(PortaSat(), 0, 0, 0, 0);
  ASSERT_EQ(CampoResposta(dll.ConsultarSAT(1), 1), "08000");
  EXPECT_NE(dll.CloseSerial(), 0);
  EXPECT_EQ(dll.CloseSerial(), 0);
  // The name stays: the next command opens the same port again.
  EXPECT_EQ(CampoResposta(dll.ConsultarSAT(2), 1), "08000");
  EXPECT_NE(dll.CloseSerial(), 0);
}

TEST_F(Consulta, NovoNomeSoValeNaProximaAbertura) {
  dll.AbreSerialSAT(PortaSat(), 0, 0, 0, 0);
  ASSERT_EQ(CampoResposta(dll.ConsultarSAT(1), 1), "08000");
  // Naming another port leaves the open one in use...
  dll.AbreSerialSAT(PortaAusente(), 0, 0, 0, 0);
  EXPECT_EQ(CampoResposta(dll.ConsultarSAT(2), 1), "08000");
  // ...until it is closed; then the new name is opened.
  dll.CloseSerial();
  EXPECT_EQ(std::string(dll.ConsultarSAT(3)),
            std::string("000003|9999|") + kFalhaPorta);
}

}  // namespace
