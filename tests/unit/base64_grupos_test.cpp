// The decoder takes four data characters in a row as one group at once; on
// any mix of data and non-data characters it must write what the rule of
// one character at a time writes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "encoding/base64.h"
#include "encoding/blocos_base64.h"
#include "encoding/grupos_base64.h"
#include "nucleo_teste.h"

namespace {

constexpr char kAlfabeto[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The rule as it reads: gather four data characters, skipping the others,
// and write k - 1 bytes for a group of k.
std::string UmCaractereDeCadaVez(const std::string& texto) {
  std::string saida;
  unsigned s[4] = {0, 0, 0, 0};
  std::size_t k = 0;
  auto fecha = [&] {
    const unsigned char bytes[3] = {
        static_cast<unsigned char>((s[0] << 2) | (s[1] >> 4)),
        static_cast<unsigned char>(((s[1] & 15) << 4) | (s[2] >> 2)),
        static_cast<unsigned char>(((s[2] & 3) << 6) | s[3])};
    if (k > 1) saida.append(reinterpret_cast<const char*>(bytes), k - 1);
    s[0] = s[1] = s[2] = s[3] = 0;
    k = 0;
  };
  for (char c : texto) {
    const char* p = std::char_traits<char>::find(kAlfabeto, 64, c);
    if (p == nullptr) continue;
    s[k++] = static_cast<unsigned>(p - kAlfabeto);
    if (k == 4) fecha();
  }
  fecha();
  return saida;
}

TEST(DecodificaBase64Grupos, QualquerMisturaDaOQueARegraDa) {
  const std::string outros = "=|\r\n -_.\x01\x7f\x80\xff";
  Sorteio sorteia(2654435761u);
  for (int caso = 0; caso < 500; ++caso) {
    std::string texto(sorteia(120), 'A');
    const std::uint32_t chanceOutro = 1 + sorteia(40);  // in 100
    for (char& c : texto) {
      c = sorteia(100) < chanceOutro
              ? outros[sorteia(static_cast<std::uint32_t>(outros.size()))]
              : kAlfabeto[sorteia(64)];
    }
    SCOPED_TRACE(texto);
    const std::string esperado = UmCaractereDeCadaVez(texto);
    LimpaBufferDecodificado();
    ASSERT_EQ(DecodificaBase64(texto.c_str()), esperado.size());
    const std::string escrito(
        reinterpret_cast<const char*>(BufferDecodificado()),
        esperado.size() + 1);
    EXPECT_EQ(escrito, esperado + std::string(1, '\0'));
  }
}

// Long runs go sixteen characters at a time with wide stores: nothing past
// the bytes the rule writes may change, whatever the buffer held there.
TEST(DecodificaBase64Grupos, NadaMudaAlemDoQueARegraEscreve) {
  Sorteio sorteia(40503u);
  unsigned char* buffer = BufferDecodificado();
  for (int caso = 0; caso < 300; ++caso) {
    std::string texto(sorteia(200), 'A');
    for (char& c : texto) c = sorteia(100) < 3 ? '=' : kAlfabeto[sorteia(64)];
    SCOPED_TRACE(texto);
    const std::string esperado = UmCaractereDeCadaVez(texto);
    std::memset(buffer, 0xEE, 256);  // as a host may have left it
    ASSERT_EQ(DecodificaBase64(texto.c_str()), esperado.size());
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(buffer), esperado.size()),
        esperado);
    for (std::size_t i = esperado.size(); i < 256; ++i)
      ASSERT_EQ(buffer[i], 0xEE) << "byte " << i;
  }
  LimpaBufferDecodificado();
  std::memset(buffer, 0, 256);
}

// Both ways of decoding whole blocks: the portable one, and the one the
// build picked for this processor (on x86, SSSE3 where the machine has it).
struct ImplementacaoBlocos {
  const char* nome;
  std::size_t (*decodifica)(const unsigned char*, std::size_t, unsigned char*);
};
const ImplementacaoBlocos kImplementacoes[] = {
    {"portavel", DecodificaBlocosPortavel},
    {"do processador", DecodificaBlocosBase64},
};

// Every byte value at every place of a block: data characters decode as the
// rule says, any other stops the block with nothing written.
TEST(DecodificaBlocosBase64, CadaByteEmCadaLugar) {
  for (const ImplementacaoBlocos& impl : kImplementacoes) {
    SCOPED_TRACE(impl.nome);
    for (int c = 0; c < 256; ++c) {
      for (int lugar = 0; lugar < 16; ++lugar) {
        std::string bloco = "QUJDREVGR0hJSktM";  // 16 data characters
        bloco[lugar] = static_cast<char>(c);
        const bool dado = std::char_traits<char>::find(kAlfabeto, 64,
                                                       bloco[lugar]) != nullptr;
        unsigned char saida[16];
        std::memset(saida, 0xEE, sizeof saida);
        const std::size_t n = impl.decodifica(
            reinterpret_cast<const unsigned char*>(bloco.data()), 1, saida);
        ASSERT_EQ(n, dado ? 1u : 0u) << "byte " << c << " at " << lugar;
        const std::string esperado =
            dado ? UmCaractereDeCadaVez(bloco) : std::string();
        ASSERT_EQ(std::string(reinterpret_cast<char*>(saida), esperado.size()),
                  esperado)
            << "byte " << c << " at " << lugar;
        for (std::size_t i = esperado.size(); i < sizeof saida; ++i)
          ASSERT_EQ(saida[i], 0xEE) << "byte " << c << " at " << lugar;
      }
    }
  }
}

// Runs of blocks: both stop in front of the same block and write the same
// bytes, and nothing behind them.
TEST(DecodificaBlocosBase64, SequenciasParamNoMesmoBloco) {
  Sorteio sorteia(977u);
  for (int caso = 0; caso < 200; ++caso) {
    const std::size_t blocos = 1 + sorteia(12);
    std::string texto(16 * blocos, 'A');
    for (char& c : texto) c = sorteia(400) == 0 ? '=' : kAlfabeto[sorteia(64)];
    std::size_t inteiros = 0;
    while (inteiros < blocos &&
           texto.substr(16 * inteiros, 16).find('=') == std::string::npos)
      ++inteiros;
    const std::string esperado =
        UmCaractereDeCadaVez(texto.substr(0, 16 * inteiros));
    for (const ImplementacaoBlocos& impl : kImplementacoes) {
      SCOPED_TRACE(impl.nome);
      std::string saida(12 * blocos + 4, '\xEE');
      ASSERT_EQ(impl.decodifica(
                    reinterpret_cast<const unsigned char*>(texto.data()),
                    blocos, reinterpret_cast<unsigned char*>(saida.data())),
                inteiros);
      EXPECT_EQ(saida,
                esperado + std::string(saida.size() - esperado.size(), '\xEE'));
    }
  }
}

}  // namespace
