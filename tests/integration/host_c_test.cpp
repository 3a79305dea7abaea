// A separate C host process against a simulated SAT linked as COM3.
#include <cstdio>
#include <string>

#include "ambiente.h"

namespace {

class HostC : public Ambiente {};

TEST_F(HostC, ConsultarSATComOQuadroDoExemplo) {
  auto& sat = Inicia("COM3");
  const std::string comando = std::string(SATQELMO_HOST_C) + " " + SATQELMO_SO;
  std::FILE* saida = popen(comando.c_str(), "r");
  ASSERT_NE(saida, nullptr);
  std::string texto;
  char bloco[512];
  while (std::fgets(bloco, sizeof bloco, saida) != nullptr) texto += bloco;
  ASSERT_EQ(pclose(saida), 0);
  EXPECT_EQ(texto, "000001|08000|SAT em Opera\xe7\xe3o|0000|\n0\n");
  const std::vector<uint8_t> exemplo = {
      0x01, 0x00, 0x00, 0x00, 0x13, 0x00, 0x00, 0x00, '0', '0',
      '0',  '0',  '0',  '1',  '|',  'C',  'o',  'n',  's', 'u',
      'l',  't',  'a',  'r',  'S',  'A',  'T',  0x53};
  ASSERT_EQ(sat.NumeroQuadrosRecebidos(), 1u);
  EXPECT_EQ(sat.QuadrosRecebidos()[0], exemplo);
}

}  // namespace
