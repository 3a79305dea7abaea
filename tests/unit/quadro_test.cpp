/*
 * Checks how a request frame is built into a shared transmit buffer and how a received frame is
 * interpreted from a shared receive buffer. The parsing tests first copy raw bytes into that
 * buffer, then pass only the byte count, so the copy must come before each call.
 */
#include "link/quadro.h"

#include <gtest/gtest.h>

#include <cstring>

#include "link/buffers_transporte.h"
#include "nucleo_teste.h"

namespace {

class QuadroTeste : public NucleoTeste {};

TEST_F(QuadroTeste, MontaQuadroDoExemplo) {
  const char payload[] = "000001|ConsultarSAT";
  RegistroQuadro r{};
  r.sequencia = 0;
  r.tamanhoRequisicao = 19;
  r.payloadRequisicao = reinterpret_cast<const std::uint8_t*>(payload);
  ASSERT_EQ(MontaQuadro(r), 28);
  // The explicit length keeps the zero bytes of the header, which would otherwise end the string.
  std::string quadro(reinterpret_cast<char*>(BuffersTransporte.BufferQuadro),
                     28);
  // The length 19 goes out little-endian as 13 00 00 00. The closing 0x53 is the low byte of
  // 0x653: 0x13 plus the payload's byte sum, 0x640.
  EXPECT_EQ(quadro, std::string("\x01\x00\x00\x00\x13\x00\x00\x00", 8) +
                        payload + "\x53");
}

// Does no bounds check, so callers must pass no more bytes than BufferRecepcao holds.
void ColocaRecebido(const std::string& bytes) {
  std::memcpy(BuffersTransporte.BufferRecepcao, bytes.data(), bytes.size());
}

TEST_F(QuadroTeste, InterpretaDadosComChecksumCertoEErrado) {
  std::vector<std::uint8_t> payload(kTamanhoBufferRecepcao);
  std::string q = QuadroDados("abc", 9);
  ColocaRecebido(q);
  RegistroQuadro r{};
  r.payloadResposta = payload.data();
  EXPECT_EQ(InterpretaQuadro(r, q.size()), 1);
  EXPECT_EQ(r.controle, 1);
  EXPECT_EQ(r.sequencia, 9);
  EXPECT_EQ(r.tamanhoResposta, 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(payload.data())), "abc");

  // Flipping bits in the last byte always changes the checksum; the length is still reported
  // alongside the -2.
  q.back() ^= 0x55;
  ColocaRecebido(q);
  RegistroQuadro r2{};
  r2.payloadResposta = payload.data();
  EXPECT_EQ(InterpretaQuadro(r2, q.size()), -2);
  EXPECT_EQ(r2.tamanhoResposta, 3u);
}

TEST_F(QuadroTeste, CodigosDeControle) {
  struct Caso {
    std::uint8_t codigo;
    std::int32_t resultado;
  };
  // Accepted codes come back as the result; the others give -1.
  const Caso casos[] = {{6, 6},  {17, 17}, {21, 21}, {22, 22},
                        {0, -1}, {2, -1},  {23, -1}, {255, -1}};
  std::vector<std::uint8_t> payload(16);
  for (const Caso& c : casos) {
    SCOPED_TRACE(int{c.codigo});
    std::string q = {
        static_cast<char>(c.codigo), '\x05', '\x01', '\x02', '\x03', '\x04'};
    ColocaRecebido(q);
    RegistroQuadro r{};
    r.payloadResposta = payload.data();
    EXPECT_EQ(InterpretaQuadro(r, q.size()), c.resultado);
    EXPECT_EQ(r.tamanhoResposta, 0u);
    if (c.codigo == 17 || c.codigo == 21) {
      EXPECT_EQ(r.cabecalhoResposta[2], 5);
      EXPECT_EQ(r.valorCabecalhoResposta, 0x04030201u);
    }
    if (c.codigo == 22) {
      EXPECT_EQ(r.sequencia, 5);
    }
  }
}

TEST_F(QuadroTeste, TamanhoDeclaradoAlemDoBufferNaoLePassadoDoFim) {
  // The payload copy stops where the buffer would end.
  std::string q = QuadroDados("x", 0, 0x7fffffff);
  ColocaRecebido(q);
  std::vector<std::uint8_t> payload(kTamanhoBufferRecepcao);
  RegistroQuadro r{};
  r.payloadResposta = payload.data();
  // Capture encloses just this call because the whole output is compared.
  testing::internal::CaptureStdout();
  InterpretaQuadro(r, q.size());
  std::string saida = testing::internal::GetCapturedStdout();
  EXPECT_EQ(r.tamanhoResposta, kMaximoPayloadResposta);
  EXPECT_EQ(saida,
            "BUG: Pacote excesivamente grande ser\xe1 truncado: 2147483647 "
            "bytes");
}

}  // namespace
