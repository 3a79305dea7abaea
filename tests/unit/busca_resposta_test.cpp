// The reply is found whatever came before it on the line: cut frames, any
// number of partial headers, frames that declare no payload, floods; and
// how the bytes are split never changes which frame pairs.
#include "link/busca_resposta.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "link/buffers_transporte.h"
#include "link/transacao.h"
#include "nucleo_teste.h"
#include "satqelmo.h"
#include "state/buffer_retorno.h"
#include "state/status_erro.h"

namespace {

using namespace std::string_literals;

const std::string kOperacao = "|08000|SAT em Opera\xe7\xe3o|0000|";
const std::string kTempoEsgotado =
    "|9999|Timeout na comunica\xe7\xe3o com o equipamento.";

class BuscaTeste : public NucleoTeste {
 protected:
  void SetUp() override {
    NucleoTeste::SetUp();
    AbreSerialSAT(3, 0, 0, 0, 0);
  }
  // The reads after the write.
  int LeiturasDepoisDaEscrita() {
    int n = 0;
    bool escreveu = false;
    for (const std::string& c : r().chamadas) {
      escreveu = escreveu || c == "escreve";
      n += escreveu && c == "le";
    }
    return n;
  }
};

// A late reply cut short by a device reset, say: a frame of another session
// at the first byte claims 100 payload bytes but only 22 arrive; the real
// reply follows, inside what it claims.
TEST_F(BuscaTeste, QuadroCortadoNoPrimeiroByteNaoEscondeAResposta) {
  const std::string cortado =
      QuadroDados("000099|06000|x", 0, 100).substr(0, 22);
  const std::string propria = QuadroDados("000005" + kOperacao);
  const std::vector<std::vector<std::string>> chegadas = {
      {cortado + propria},
      {cortado, propria},
      {cortado + propria.substr(0, 10), propria.substr(10)},
  };
  for (const auto& pedacos : chegadas) {
    SCOPED_TRACE(pedacos.size());
    r().respostas.push_back(pedacos);
    EXPECT_EQ(std::string(ConsultarSAT(5)), "000005" + kOperacao);
    EXPECT_EQ(StatusErro.codigo, 0);
  }
}

// A frame is skipped whole only when it is whole and its checksum matches;
// anything else is skipped a byte at a time, and what starts inside it is
// found.
TEST_F(BuscaTeste, SoOQuadroInteiroComChecksumCertoEPuladoInteiro) {
  const std::string propria = QuadroDados("000005|dentro");
  // A frame of another session whose payload carries the reply whole.
  const std::string payload = "000099|06000|" + propria + "|fim";
  std::string ruim = QuadroDados(payload);
  ruim.back() ^= 0x5a;
  struct Caso {
    const char* nome;
    std::string linha;
    bool achado;
  };
  const Caso casos[] = {
      {"checksum errado no primeiro byte", ruim, true},
      {"checksum errado atras de ruido", "ab" + ruim, true},
      {"declara mais do que chega", "ab" + QuadroDados(payload, 0, 5000), true},
      {"inteiro e certo no primeiro byte", QuadroDados(payload), false},
      {"inteiro e certo atras de ruido", "ab" + QuadroDados(payload), false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    r().respostas.push_back({c.linha});
    EXPECT_EQ(std::string(ConsultarSAT(5)),
              c.achado ? "000005|dentro" : "000005" + kTempoEsgotado);
  }
}

// A frame of the request's own session at the first byte is the reply once
// its claimed length has arrived, even when a whole one of the same session
// starts inside it; one inside that is whole first is the reply at once.
TEST_F(BuscaTeste, QuadroDaPropriaSessaoNoPrimeiroByteEOQueCompletaPrimeiro) {
  const std::string dentro = QuadroDados("000005|dentro");
  const std::string fora = QuadroDados("000005|fora|" + dentro + "|fim");
  const std::size_t fimDeDentro = 13 + 12 + dentro.size();
  const std::string outra = QuadroDados("000099|fora|" + dentro + "|fim");
  struct Caso {
    const char* nome;
    std::vector<std::string> pedacos;
    std::string resposta;
  };
  // As a text the reply of the frame outside ends at the zero byte of the
  // header inside it.
  const std::string deFora = "000005|fora|\x01";
  const Caso casos[] = {
      {"de uma vez", {fora}, deFora},
      {"o de dentro antes",
       {fora.substr(0, fimDeDentro), fora.substr(fimDeDentro)},
       "000005|dentro"},
      {"o de fora nunca completa",
       {fora.substr(0, fimDeDentro)},
       "000005|dentro"},
      {"o de fora e de outra sessao",
       {outra.substr(0, 13), outra.substr(13, fimDeDentro - 13)},
       "000005|dentro"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    r().respostas.push_back(c.pedacos);
    const std::int64_t ms = Duracao([] { ConsultarSAT(5); });
    EXPECT_EQ(std::string(BufferRetorno), c.resposta);
    EXPECT_LT(ms, 1000);
  }
}

// Partial headers (a header claiming 1,000,000 bytes and "000123|") in front
// of the reply, far more than any fixed list of candidates would hold.
TEST_F(BuscaTeste, QualquerNumeroDeCabecalhosParciaisAntesDaResposta) {
  const std::string parcial =
      "\x01"s + std::string(8, 'h') + U32(1000000) + "000123|";
  const std::string propria = QuadroDados("000123" + kOperacao);
  for (int n : {64, 65, 1000, 20000}) {
    SCOPED_TRACE(n);
    std::string linha;
    for (int i = 0; i < n; ++i) linha += parcial;
    for (bool partido : {false, true}) {
      std::vector<std::string> pedacos = {linha + propria};
      if (partido) pedacos = {linha, propria};
      r().respostas.push_back(pedacos);
      const std::int64_t ms = Duracao([] { ConsultarSAT(123); });
      EXPECT_EQ(std::string(BufferRetorno), "000123" + kOperacao);
      EXPECT_LT(ms, 1000);
    }
    r().respostas.push_back({linha + QuadroDados("000123|06000|x|||")});
    ConsultarUltimaSessaoFiscal(123, "c");
    EXPECT_EQ(StatusErro.codigo, 0);
  }
}

// A frame whose length bytes read 0, control or data, is noise wherever it
// is: it never ends the exchange.
TEST_F(BuscaTeste, QuadroSemPayloadERuido) {
  const std::string propria = QuadroDados("000007" + kOperacao);
  const std::string nakVazio = "\x15"s + std::string(13, '\0');
  const std::string ackEZeros = "\x06"s + std::string(13, '\0');
  const std::string dadosVazio = QuadroDados("");
  for (const std::string& antes :
       {nakVazio, ackEZeros, dadosVazio, "zz" + dadosVazio}) {
    SCOPED_TRACE(antes.size());
    for (bool partido : {false, true}) {
      std::vector<std::string> pedacos = {antes + propria};
      if (partido) pedacos = {antes.substr(0, 6), antes.substr(6), propria};
      r().respostas.push_back(pedacos);
      EXPECT_EQ(std::string(ConsultarSAT(7)), "000007" + kOperacao);
    }
    // With nothing behind it the exchange ends at the limit, as a time-out.
    r().respostas.push_back({antes});
    const std::int64_t ms = Duracao([] { ConsultarSAT(8); });
    EXPECT_EQ(StatusErro.codigo, kCodigoTempoEsgotado);
    EXPECT_GE(ms, 2000);
  }
}

// A first field of 14 characters never pairs, however its bytes are split;
// one of 6 always does.
TEST_F(BuscaTeste, OPrimeiroCampoPareiaDoMesmoJeitoComoQuerQueChegue) {
  const std::string restos = "\x01\x02\x03xyz";
  for (const std::string& campo : {"00000000000804"s, "000804"s}) {
    const std::string linha =
        restos + QuadroDados(campo + "|08000|SAT em Operacao|0000|");
    const std::size_t inicio = restos.size() + 13;
    for (std::size_t corte : {std::size_t{0}, inicio + 3, inicio + 12}) {
      SCOPED_TRACE(campo + " / " + std::to_string(corte));
      std::vector<std::string> pedacos = {linha};
      if (corte > 0) pedacos = {linha.substr(0, corte), linha.substr(corte)};
      r().respostas.push_back(pedacos);
      ConsultarSAT(804);
      EXPECT_EQ(StatusErro.codigo,
                campo.size() == 6 ? 0 : kCodigoTempoEsgotado);
    }
  }
}

// What the line holds is taken in one read: a flood costs a few reads,
// never one per byte.
TEST_F(BuscaTeste, EnxurradaLidaEmPoucasLeituras) {
  const std::string propria = QuadroDados("000009" + kOperacao);
  for (char byte : {'\x01', '\x00'}) {
    SCOPED_TRACE(static_cast<int>(byte));
    r().chamadas.clear();
    r().respostas.push_back({std::string(1 << 20, byte) + propria});
    EXPECT_EQ(std::string(ConsultarSAT(9)), "000009" + kOperacao);
    EXPECT_LE(LeiturasDepoisDaEscrita(), 3);
  }
  // Arriving 1 KiB at a time: one read per piece.
  std::vector<std::string> pedacos(256, std::string(1024, '\x01'));
  pedacos.push_back(QuadroDados("000010" + kOperacao));
  r().chamadas.clear();
  r().respostas.push_back(pedacos);
  EXPECT_EQ(std::string(ConsultarSAT(10)), "000010" + kOperacao);
  EXPECT_EQ(LeiturasDepoisDaEscrita(), 257);
}

// A read asks for what the line holds, when that is more than the nearest
// frame lacks; when the count cannot be had, for what the frame lacks.
TEST_F(BuscaTeste, LeituraPedeOQueALinhaTem) {
  const std::string q = QuadroDados("000001|resposta");
  for (bool contagemFalha : {false, true}) {
    SCOPED_TRACE(contagemFalha);
    r().falhas.clear();
    if (contagemFalha) r().falhas = {"fila"};
    r().pedidosLeitura.clear();
    r().respostas.push_back({"ruido" + q + "depois"});
    ConsultarSAT(1);
    EXPECT_STREQ(BufferRetorno, "000001|resposta");
    ASSERT_FALSE(r().pedidosLeitura.empty());
    EXPECT_EQ(r().pedidosLeitura.front(),
              contagemFalha ? 13u : 5 + q.size() + 6);
    r().leituras.clear();
  }
}

// The first few discarded frames are logged one by one; the rest only as a
// count.
TEST_F(BuscaTeste, DescartesRegistradosUmAUmSoOsPrimeiros) {
  LigaLog();
  std::string linha;
  for (int i = 0; i < 20; ++i) linha += QuadroDados("000099" + kOperacao);
  r().respostas.push_back({linha + QuadroDados("000005" + kOperacao)});
  ConsultarSAT(5);
  EXPECT_EQ(StatusErro.codigo, 0);
  const auto log = Log();
  EXPECT_EQ(std::count(log.begin(), log.end(),
                       "Reply of session 000099 discarded: the request is "
                       "000005\r\n"),
            static_cast<long>(kDescartesListados));
  const std::string pulados =
      std::to_string(linha.size()) + " bytes skipped before the reply (" +
      std::to_string(linha.size()) + " in 20 discarded frames, 12 of them " +
      "not listed)\r\n";
  EXPECT_NE(std::find(log.begin(), log.end(), pulados), log.end());
  EXPECT_EQ(std::count_if(r().linhasRastro.begin(), r().linhasRastro.end(),
                          [](const std::string& l) {
                            return l.rfind("skip <- ", 0) == 0;
                          }),
            static_cast<long>(kDescartesListados));
}

}  // namespace
