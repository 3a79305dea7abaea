// Round trips with the SAT on a COM port named by AbreSerialSAT, the frames
// they put on the wire, and CloseSerial.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "ambiente.h"
#include "biblioteca.h"
#include "quadros_gravados.h"

namespace {

// The first frame after a load: an instance of its own.
using Consulta = TesteDllNova;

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

TEST_F(Consulta, QuadrosNoFio) {
  ASSERT_FALSE(QuadrosSat().empty()) << "the runner names the recording";
  const std::size_t antes = TamanhoGravacao();

  dll.AbreSerialSAT(PortaSat(), 0, 0, 0, 0);
  dll.ConsultarSAT(1);
  dll.ConsultarStatusOperacional(2, "12345678");

  // The first frame after load, byte for byte: header with sequence 0 and
  // length 19, the payload, the checksum of bytes 1 to 26.
  std::vector<QuadroGravado> quadros = QuadrosGravadosDesde(antes);
  ASSERT_EQ(quadros.size(), 2u);
  EXPECT_EQ(quadros[0].bruto,
            std::string("\x01\x00\x00\x00\x13\x00\x00\x00", 8) +
                "000001|ConsultarSAT\x53");
  EXPECT_EQ(quadros[1].sequencia, 1);
  EXPECT_EQ(quadros[1].carga, "000002|ConsultarStatusOperacional|12345678");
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

TEST_F(Consulta, OutroNomeFechaAPortaAbertaEOMesmoNao) {
  dll.AbreSerialSAT(PortaSat(), 0, 0, 0, 0);
  ASSERT_EQ(CampoResposta(dll.ConsultarSAT(1), 1), "08000");
  // Naming the open port again keeps it.
  dll.AbreSerialSAT(PortaSat(), 0, 0, 0, 0);
  EXPECT_NE(dll.CloseSerial(), 0);
  ASSERT_EQ(CampoResposta(dll.ConsultarSAT(2), 1), "08000");
  // Naming another port closes the open one: the next command goes to the
  // port named, which no device backs.
  dll.AbreSerialSAT(PortaAusente(), 0, 0, 0, 0);
  EXPECT_EQ(dll.CloseSerial(), 0);
  EXPECT_EQ(std::string(dll.ConsultarSAT(3)),
            std::string("000003|9999|") + kFalhaPorta);
}

}  // namespace
