// A device that never answers, and a COM port that does not exist.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "ambiente.h"
#include "biblioteca.h"

namespace {

using Falhas = TesteDll;

constexpr char kTempoEsgotado[] =
    "Timeout na comunica\xe7\xe3o com o equipamento.";
constexpr char kFalhaPorta[] = "Erro ao tentar abrir a porta de comunicacao!!";

TEST_F(Falhas, DispositivoMudoDaRespostaDeTempoEsgotado) {
  dll.AbreSerialSAT(PortaMuda(), 0, 0, 0, 0);
  EXPECT_EQ(std::string(dll.ConsultarSAT(7)),
            std::string("000007|9999|") + kTempoEsgotado);

  // CodigoErro writes exactly its 804 bytes: the code in the machine's byte
  // order, then the message and zeros up to the end of its 800 bytes.
  unsigned char area[804 + 16];
  std::memset(area, 0xA5, sizeof area);
  EXPECT_EQ(dll.CodigoErro(reinterpret_cast<char*>(area)),
            reinterpret_cast<char*>(area));
  const unsigned char codigo[4] = {0x00, 0x80, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(area, codigo, 4), 0);
  std::string mensagem(reinterpret_cast<char*>(area) + 4, 800);
  std::string esperada(kTempoEsgotado);
  esperada.resize(800, '\0');
  EXPECT_EQ(mensagem, esperada);
  for (std::size_t i = 804; i < sizeof area; ++i)
    EXPECT_EQ(area[i], 0xA5) << "byte " << i;

  // A failed exchange closes the port.
  EXPECT_EQ(dll.CloseSerial(), 0);
}

TEST_F(Falhas, PortaInexistente) {
  dll.AbreSerialSAT(PortaAusente(), 0, 0, 0, 0);
  EXPECT_EQ(std::string(dll.ConsultarSAT(5)),
            std::string("000005|9999|") + kFalhaPorta);
  RegistroStatus status = LeStatus(dll);
  EXPECT_EQ(status.codigo, 1);
  EXPECT_EQ(status.mensagem, kFalhaPorta);
  EXPECT_EQ(std::string(dll.ConsultarStatusOperacional(6, "12345678")),
            std::string("000006|9999|") + kFalhaPorta);
  EXPECT_EQ(dll.CloseSerial(), 0);
}

}  // namespace
