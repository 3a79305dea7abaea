// What the receive loop asks of each read: all that the line holds, or, when
// that is less, the header's missing bytes, then what the declared frame
// still lacks, so that a read ends with the frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "link/buffers_transporte.h"
#include "link/transacao.h"
#include "nucleo_teste.h"
#include "satqelmo.h"
#include "state/buffer_retorno.h"
#include "state/status_erro.h"

namespace {

class RecepcaoTeste : public NucleoTeste {
 protected:
  void SetUp() override {
    NucleoTeste::SetUp();
    AbreSerialSAT(3, 0, 0, 0, 0);
  }
  void Envia() { EnviaComando("Cmd", 1, nullptr, BufferRetorno, 2000, -1); }
  // The read sizes asked after the write (the drain's come before it).
  std::vector<std::uint32_t> PedidosDepoisDaEscrita() {
    std::vector<std::uint32_t> depois;
    std::size_t leitura = 0;
    bool escreveu = false;
    for (const std::string& c : r().chamadas) {
      if (c == "escreve") escreveu = true;
      if (c != "le") continue;
      if (escreveu) depois.push_back(r().pedidosLeitura.at(leitura));
      ++leitura;
    }
    return depois;
  }
};

TEST_F(RecepcaoTeste, PedeOCabecalhoDepoisOQueFaltaDoQuadro) {
  const std::string q = QuadroDados("000001|resposta");  // D = 15
  struct Caso {
    const char* nome;
    std::vector<std::string> pedacos;
    std::vector<std::uint32_t> pedidos;
  };
  const Caso casos[] = {
      {"inteiro", {q}, {29}},
      {"cabecalho aos poucos",
       {q.substr(0, 1), q.substr(1, 4), q.substr(5)},
       {13, 12, 24}},
      // A piece larger than what is missing is taken whole.
      {"pedacos que atravessam o cabecalho",
       {q.substr(0, 20), q.substr(20, 3), q.substr(23)},
       {20, 9, 6}},
      {"com uma leitura vazia no meio",
       {q.substr(0, 13), "", q.substr(13)},
       {13, 16, 16}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    r().chamadas.clear();
    r().pedidosLeitura.clear();
    r().respostas.push_back(c.pedacos);
    Envia();
    EXPECT_EQ(StatusErro.codigo, 0);
    EXPECT_STREQ(BufferRetorno, "000001|resposta");
    EXPECT_EQ(PedidosDepoisDaEscrita(), c.pedidos);
  }
}

TEST_F(RecepcaoTeste, BytesAtrasDoQuadroFicamParaODescarteDaProximaTroca) {
  // They come after the frame: the read that completed it left them with
  // the driver.
  r().respostas.push_back({QuadroDados("000001|primeira"), "lixo"});
  Envia();
  EXPECT_STREQ(BufferRetorno, "000001|primeira");
  ASSERT_EQ(r().leituras.size(), 1u);
  EXPECT_EQ(r().leituras.front(), "lixo");

  r().falhas = {"descarta"};  // so that only the drain can take them
  r().chamadas.clear();
  Responde("000001|segunda");
  Envia();
  EXPECT_STREQ(BufferRetorno, "000001|segunda");
  EXPECT_TRUE(r().leituras.empty());
}

TEST_F(RecepcaoTeste, QuadroQueNaoCabeELidoComoChegaAteOLimite) {
  // After the header no frame is in view: each read asks for a header's
  // worth (what a frame starting at the next byte needs to be judged), never
  // a whole BufferLeitura that would wait out the gap for bytes not coming,
  // and the limit ends the exchange.
  r().respostas.push_back(
      {QuadroDados("", 0, 0x7fffffff).substr(0, 13), "abc", "def"});
  Envia();
  EXPECT_EQ(StatusErro.codigo, kCodigoTempoEsgotado);
  const std::vector<std::uint32_t> pedidos = PedidosDepoisDaEscrita();
  ASSERT_GE(pedidos.size(), 3u);
  for (std::size_t i = 0; i < pedidos.size(); ++i)
    EXPECT_EQ(pedidos[i], 13u) << i;
}

TEST_F(RecepcaoTeste, RespostaMaiorQueUmaLeituraPedeOQueCabeNela) {
  const std::string texto(1500000, 'g');
  r().respostas.push_back({QuadroDados(texto)});
  Envia();
  EXPECT_EQ(StatusErro.codigo, 0);
  EXPECT_EQ(std::string(BufferRetorno), texto);
  const std::uint32_t resto =
      static_cast<std::uint32_t>(texto.size() + 14 - kTamanhoBufferLeitura);
  EXPECT_EQ(PedidosDepoisDaEscrita(),
            (std::vector<std::uint32_t>{
                static_cast<std::uint32_t>(kTamanhoBufferLeitura), resto}));
}

}  // namespace
