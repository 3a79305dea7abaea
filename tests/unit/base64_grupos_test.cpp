// The decoder takes four data characters in a row as one group at once; on
// any mix of data and non-data characters it must write what the rule of
// one character at a time writes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "encoding/base64.h"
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

}  // namespace
