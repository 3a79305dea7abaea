#include "encoding/base64.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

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

// The one-pass replacement must leave the buffer exactly as the clear
// followed by the decode of the field alone: whatever the last document was
// (longer, shorter, none), whatever a host wrote behind it, and wherever the
// field ends.
TEST(SubstituiDecodificado, DeixaOQueLimparEDecodificarDeixam) {
  struct Caso {
    const char* nome;
    std::string antes;    // the last document, decoded from this text
    std::string escrito;  // what a host then wrote behind it
    std::string area;     // the new field and what follows it
  };
  const std::string longo(4000, 'Q');
  const Caso casos[] = {
      {"mais curto que o anterior", longo, "", "QUJD|QUJD"},
      {"mais longo que o anterior", "QUJD", "", longo + "|x"},
      {"sem anterior", "", "", "QUJDREVG"},
      {"texto do host depois", "QUJD", "hostpos", "QQ=="},
      {"texto do host mais longe que o novo", "QQ==", "0123456789", longo},
      {"area vazia so limpa", longo, "h", ""},
      {"zero no meio", "QUJD", "", std::string("QUJD\0REVG", 9)},
      {"separador logo no inicio", longo, "", "|QUJD"},
      {"sem fim dentro da area", "", "", "QUJDREVGR0hJSktMTU5P"},
  };
  std::vector<unsigned char> esperado(kTamanhoBufferDecodificado);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The reference: clear, then decode up to the first '|' or zero byte.
    auto prepara = [&c] {
      LimpaBufferDecodificado();
      const std::size_t n = DecodificaBase64(c.antes);
      std::memcpy(BufferDecodificado() + n, c.escrito.data(), c.escrito.size());
    };
    prepara();
    LimpaBufferDecodificado();
    const std::size_t fim = c.area.find_first_of(std::string("|\0", 2));
    const std::size_t n = DecodificaBase64(std::string_view(c.area).substr(
        0, fim == std::string::npos ? c.area.size() : fim));
    std::memcpy(esperado.data(), BufferDecodificado(), esperado.size());

    prepara();
    EXPECT_EQ(SubstituiDecodificado(c.area), n);
    EXPECT_EQ(
        std::memcmp(esperado.data(), BufferDecodificado(), esperado.size()), 0);
    // And the next clear still finds everything written.
    LimpaBufferDecodificado();
    const unsigned char* b = BufferDecodificado();
    EXPECT_EQ(std::count(b, b + kTamanhoBufferDecodificado, 0),
              static_cast<std::ptrdiff_t>(kTamanhoBufferDecodificado));
  }
}

}  // namespace
