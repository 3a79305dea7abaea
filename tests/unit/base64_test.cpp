#include "encoding/base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "satqelmo.h"

namespace {

std::string Decodificado(std::size_t n) {
  return std::string(reinterpret_cast<const char*>(BufferDecodificado()), n);
}

struct CasoBase64 {
  const char* texto;
  std::string esperado;
};

void PrintTo(const CasoBase64& caso, std::ostream* saida) {
  *saida << testing::PrintToString(std::string(caso.texto));
}

class DecodificaBase64Caso : public testing::TestWithParam<CasoBase64> {};

TEST_P(DecodificaBase64Caso, EscreveOsBytesDoTexto) {
  const CasoBase64& caso = GetParam();
  LimpaBufferDecodificado();
  EXPECT_EQ(DecodificaBase64(caso.texto), caso.esperado.size());
  EXPECT_EQ(Decodificado(caso.esperado.size() + 1),
            caso.esperado + std::string(1, '\0'));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, DecodificaBase64Caso,
    testing::Values(
        // The last character counts like the others.
        CasoBase64{"QUJD", "ABC"},
        // RFC 4648 vectors, pads included.
        CasoBase64{"Zg==", "f"}, CasoBase64{"Zm8=", "fo"},
        CasoBase64{"Zm9v", "foo"}, CasoBase64{"Zm9vYg==", "foob"},
        CasoBase64{"Zm9vYmE=", "fooba"}, CasoBase64{"Zm9vYmFy", "foobar"},
        CasoBase64{"+/+/", "\xfb\xff\xbf"},
        CasoBase64{"AAAA", std::string(3, '\0')},
        // Non-data characters are skipped wherever they stand.
        CasoBase64{"QU\r\nJD\r\n", "ABC"}, CasoBase64{"Q-U_J D", "ABC"},
        CasoBase64{"\xc1Q\x7fUJ\x01"
                   "D",
                   "ABC"},
        CasoBase64{"QUJD|QUI=", "ABCAB"},
        // '=' closes no group: QQ and QUI make one group of four, then one
        // of one.
        CasoBase64{"QQ==QUI=", "\x41\x04\x14"},
        // A lone last character writes nothing.
        CasoBase64{"QUJDR", "ABC"}, CasoBase64{"====", ""},
        CasoBase64{"|||", ""}));

void EscreveXYZ() {
  LimpaBufferDecodificado();
  std::memcpy(BufferDecodificado(), "XYZ", 3);
}

TEST(DecodificaBase64, TextoSemBytesDeixaOBuffer) {
  for (const char* texto : {"", static_cast<const char*>(nullptr), "Q", "=|"}) {
    EscreveXYZ();
    EXPECT_EQ(DecodificaBase64(texto), 0u);
    EXPECT_EQ(Decodificado(4), std::string("XYZ\0", 4));
  }
}

TEST(DecodificaBase64, CadaChamadaEscreveDoPrimeiroByte) {
  EscreveXYZ();
  EXPECT_EQ(DecodificaBase64("QQ=="), 1u);
  EXPECT_EQ(Decodificado(4), std::string("AYZ\0", 4));
}

TEST(DecodificaBase64, ParaNoFimDoBuffer) {
  // 699052 groups of ABC: four bytes more than the buffer holds, the last
  // group that fits only in part.
  const std::size_t grupos = kTamanhoBufferDecodificado / 3 + 2;
  std::string texto;
  texto.reserve(grupos * 4);
  for (std::size_t i = 0; i < grupos; ++i) texto += "QUJD";
  LimpaBufferDecodificado();
  EXPECT_EQ(DecodificaBase64(texto.c_str()), kTamanhoBufferDecodificado);
  const unsigned char* buffer = BufferDecodificado();
  EXPECT_EQ(buffer[kTamanhoBufferDecodificado - 2], 'A');
  EXPECT_EQ(buffer[kTamanhoBufferDecodificado - 1], 'B');
  const unsigned char* guarda = GuardaBufferDecodificado();
  for (std::size_t i = 0; i < kTamanhoGuardaDecodificado; ++i) {
    EXPECT_EQ(guarda[i], 0) << i;
  }
}

TEST(DecodificaBase64, LimpaZeraOsDoisMiB) {
  unsigned char* buffer = BufferDecodificado();
  std::memset(buffer, 'x', kTamanhoBufferDecodificado);
  LimpaBufferDecodificado();
  for (std::size_t i = 0; i < kTamanhoBufferDecodificado; ++i) {
    ASSERT_EQ(buffer[i], 0) << i;
  }
}

TEST(Base64ToAscii, DevolveOBufferSemMexer) {
  EscreveXYZ();
  EXPECT_EQ(Base64ToAscii(), reinterpret_cast<char*>(BufferDecodificado()));
  EXPECT_STREQ(Base64ToAscii(), "XYZ");
}

}  // namespace
