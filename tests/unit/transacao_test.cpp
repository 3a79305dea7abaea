// The exchange: request text and frame, the receive loop and its limits, and
// every way an exchange can end.
#include "link/transacao.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "link/estado_porta.h"
#include "link/quadro.h"
#include "nucleo_teste.h"
#include "satqelmo.h"
#include "state/buffer_retorno.h"
#include "state/status_erro.h"

namespace {

// The text is Latin-1, one byte per accented letter. A hex escape swallows as many hex digits as
// follow it, so \xe3 ends correctly only because the next letter, o, is not one.
const std::string kTempoEsgotado =
    "Timeout na comunica\xe7\xe3o com o equipamento.";
// Four failures share this text: a port that does not open, a write that fails, a drain that
// cannot read and a control frame as reply. Only the write failure has a code of its own,
// kCodigoFalhaEscrita; the others report kCodigoFalhaPorta.
const std::string kFalhaPorta = "Erro ao tentar abrir a porta de comunicacao!!";

// Runs single exchanges against the fake platform behind r(), which records calls and written
// frames, plays back queued replies and keeps a virtual clock. Time limits of seconds or minutes
// are measured on that clock.
class TransacaoTeste : public NucleoTeste {
 protected:
  void SetUp() override {
    NucleoTeste::SetUp();
    // This only selects COM3. The port is opened by the first exchange, which is why a test can
    // still turn the log on or empty portasExistentes after SetUp and see the effect on the
    // opening.
    AbreSerialSAT(3, 0, 0, 0, 0);
  }
  std::string Mensagem() { return StatusErro.mensagem; }
  // The defaults are a 2000 ms limit, text mode (contagem of 0 or less) and session 1. The reply
  // or the failure text lands in BufferRetorno; on success the return value is the reply's length.
  std::int32_t Envia(const char* dados, std::int32_t limite = 2000,
                     std::int32_t contagem = -1, std::int32_t sessao = 1) {
    return EnviaComando("Cmd", sessao, dados, BufferRetorno, limite, contagem);
  }
  // The payload of the k-th frame written.
  std::string PayloadEscrito(std::size_t k = 0) {
    // A request frame is 8 header bytes, the payload and one closing byte, hence size minus 9. The
    // 28-byte ConsultarSAT frame gives substr(8, 19). at() throws when the k-th frame was never
    // written, so a missing write fails the test instead of reading out of bounds.
    const std::string& q = r().escritos.at(k);
    return q.substr(8, q.size() - 9);
  }
  int Contagem(const std::string& chamada) {
    int n = 0;
    for (auto& c : r().chamadas) n += c == chamada;
    return n;
  }
};

TEST_F(TransacaoTeste, ConsultarSATIdaEVoltaComOQuadroDoExemplo) {
  Responde("000001|08000|SAT em Opera\xe7\xe3o|0000|");
  char* resposta = ConsultarSAT(1);
  EXPECT_EQ(resposta, BufferRetorno);
  EXPECT_STREQ(resposta, "000001|08000|SAT em Opera\xe7\xe3o|0000|");
  ASSERT_EQ(r().escritos.size(), 1u);
  // Byte 0 is 1, byte 1 is the sequence number (0 for the first frame) and byte 4 holds the
  // payload length, 0x13 = 19. The explicit 8 keeps the zero bytes, which would otherwise end the
  // string. Adding up everything after byte 0 gives 0x653, whose low byte is the closing 0x53.
  EXPECT_EQ(r().escritos[0],
            std::string("\x01\x00\x00\x00\x13\x00\x00\x00", 8) +
                "000001|ConsultarSAT\x53");
  EXPECT_EQ(EstadoPorta.SequenciaQuadro, 1);
  EXPECT_EQ(StatusErro.codigo, 0);
  // ConsultarSAT leaves its reply in the error record's message with code 0. Other commands need
  // not: SucessoZeraOStatusInteiro expects ConsultarStatusOperacional to leave that field all
  // zeros.
  EXPECT_EQ(Mensagem(), resposta);
  // Open and configure, then purge, flush, drain, write, line status, what
  // the line holds, read.
  const std::vector<std::string> esperado = {
      "abre:\\\\.\\COM3", "linha",    "descarta", "esvazia",
      "tempos",           "descarta", "esvazia",  "leDisponivel",
      "escreve",          "modem",    "fila",     "le"};
  // Only the start of the call list is compared, and the size must be asserted first because
  // begin() + 12 on a shorter list would be undefined behaviour.
  ASSERT_GE(r().chamadas.size(), esperado.size());
  EXPECT_EQ(std::vector<std::string>(r().chamadas.begin(),
                                     r().chamadas.begin() + esperado.size()),
            esperado);
  EXPECT_EQ(EstadoPorta.PortaAberta, 1);
}

TEST_F(TransacaoTeste, TextoDaRequisicao) {
  struct Caso {
    const char* dados;
    std::int32_t sessao;
    const char* esperado;
  };
  // A null dados drops the separator after the command, while an empty string keeps it. The
  // session is padded to six characters, sign included, so -5 becomes -00005; a seventh digit is
  // kept, not cut.
  const Caso casos[] = {
      {nullptr, 1, "000001|Cmd"},        {"", 1, "000001|Cmd|"},
      {"a|b", 7, "000007|Cmd|a|b"},      {nullptr, -5, "-00005|Cmd"},
      {nullptr, 1234567, "1234567|Cmd"},
  };
  std::size_t k = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.esperado);
    Responde("x");
    Envia(c.dados, 2000, -1, c.sessao);
    EXPECT_EQ(PayloadEscrito(k++), c.esperado);
  }
}

// With a positive count the payload is taken by length, so zero bytes travel to the device. The
// log entry stops at the first zero.
TEST_F(TransacaoTeste, ModoContagemEnviaOsBytesComZerosELogaAteOPrimeiroZero) {
  LigaLog();
  Responde("ok");
  const char dados[] = {'a', 'b', '\0', 'c', '\0'};
  Envia(dados, 2000, 5);
  // 16 is the 11 bytes of "000001|Cmd|" plus the 5 counted ones, both zeros included.
  EXPECT_EQ(PayloadEscrito(), std::string("000001|Cmd|ab\0c\0", 16));
  // Entries 0 to 2 come from opening the port (the label, the name and the line end), so the
  // request is entry 3.
  EXPECT_EQ(Log().at(3), "000001|Cmd|ab");
  // A count of 0 or less is text mode.
  Responde("ok");
  Envia("xy", 2000, 0);
  EXPECT_EQ(PayloadEscrito(1), "000001|Cmd|xy");
}

// Frames 0 to 255 carry their own index in byte 1, frame 256 carries 0 again, and the counter is
// left at 1 for the next one.
TEST_F(TransacaoTeste, SequenciaContaPorTrocaEDaAVoltaEm256) {
  for (int i = 0; i < 257; ++i) {
    Responde("ok");
    Envia(nullptr);
  }
  EXPECT_EQ(r().escritos[0][1], '\0');
  EXPECT_EQ(static_cast<std::uint8_t>(r().escritos[255][1]), 255);
  EXPECT_EQ(r().escritos[256][1], '\0');
  EXPECT_EQ(EstadoPorta.SequenciaQuadro, 1);
}

// The sequence number advances once a write is attempted, whatever its outcome. An exchange that
// stops before the write leaves it alone.
TEST_F(TransacaoTeste, EscritaQueFalhaAvancaASequenciaEPortaQueNaoAbreNao) {
  r().falhas = {"escreve"};
  Envia(nullptr);
  EXPECT_EQ(StatusErro.codigo, kCodigoFalhaEscrita);
  EXPECT_EQ(Mensagem(), kFalhaPorta);
  EXPECT_STREQ(BufferRetorno, ("000001|9999|" + kFalhaPorta).c_str());
  EXPECT_EQ(EstadoPorta.SequenciaQuadro, 1);
  EXPECT_EQ(EstadoPorta.PortaAberta, 0);

  // The failed write closed the port, so the second exchange has to open it again and now finds no
  // port. The counter stays at 1.
  r().portasExistentes.clear();
  Envia(nullptr);
  EXPECT_EQ(StatusErro.codigo, kCodigoFalhaPorta);
  EXPECT_EQ(EstadoPorta.SequenciaQuadro, 1);
}

// What the platform adds (the simulator's refused options) follows the
// port-open failure's message, in the reply and in the error record.
TEST_F(TransacaoTeste, PortaQueNaoAbreLevaOMotivoDaPlataforma) {
  r().portasExistentes.clear();
  Envia(nullptr);
  EXPECT_EQ(Mensagem(), kFalhaPorta);
  EXPECT_STREQ(BufferRetorno, ("000001|9999|" + kFalhaPorta).c_str());

  r().motivoSemPorta = "op\xe7\xe3o desconhecida: --dispositvos";
  Envia(nullptr);
  const std::string esperada = kFalhaPorta + " " + r().motivoSemPorta;
  EXPECT_EQ(StatusErro.codigo, kCodigoFalhaPorta);
  EXPECT_EQ(Mensagem(), esperada);
  EXPECT_STREQ(BufferRetorno, ("000001|9999|" + esperada).c_str());
}

// Below 1000 ms the receive loop makes no pass at all: after the line status (modem) comes fecha,
// with neither fila nor le in between.
TEST_F(TransacaoTeste, LimiteAbaixoDeUmSegundoNaoLeDepoisDaEscrita) {
  Responde("ok");
  Envia(nullptr, 999);
  EXPECT_EQ(StatusErro.codigo, kCodigoTempoEsgotado);
  ASSERT_EQ(r().chamadas.back(), "fecha");
  EXPECT_EQ(r().chamadas[r().chamadas.size() - 2], "modem");
}

// The limit is 30 virtual minutes, so finishing in under a second shows that the complete frame
// ended the wait and not the clock.
TEST_F(TransacaoTeste, QuadroCompletoEncerraAEsperaNaHora) {
  Responde("ok");
  const std::int64_t antes = r().relogioMs;
  Envia(nullptr, 1800000);
  EXPECT_EQ(StatusErro.codigo, 0);
  EXPECT_LT(r().relogioMs - antes, 1000);
}

// A silent device may end the exchange up to a second before the limit and at most 200 ms after
// it. The port is closed and its handle reset, so the next exchange starts from a fresh opening.
TEST_F(TransacaoTeste, DispositivoMudoTerminaNoLimiteComoTempoEsgotado) {
  LigaLog();
  const std::int64_t antes = r().relogioMs;
  Envia(nullptr, 5000);
  const std::int64_t passado = r().relogioMs - antes;
  EXPECT_GE(passado, 4000);
  EXPECT_LE(passado, 5200);
  EXPECT_EQ(StatusErro.codigo, kCodigoTempoEsgotado);
  EXPECT_EQ(Mensagem(), kTempoEsgotado);
  EXPECT_STREQ(BufferRetorno, ("000001|9999|" + kTempoEsgotado).c_str());
  EXPECT_EQ(EstadoPorta.PortaAberta, 0);
  EXPECT_EQ(EstadoPorta.HandlePorta, kSemPorta);
  auto log = Log();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[log.size() - 2], "Request timed out!\r\n");
  EXPECT_EQ(log.back(), "000001|9999|" + kTempoEsgotado);
}

// The reply frame for "resposta" has 22 bytes: a 13-byte header with the length in bytes 9 to 12,
// 8 of payload and one checksum byte. The cuts at 12, 21 and 8 bytes therefore stop inside the
// length field, just before the checksum and before the length field. Each case ends as a timeout,
// not as a partial reply.
TEST_F(TransacaoTeste, RespostasIncompletasSaoTempoEsgotado) {
  const std::string completo = QuadroDados("resposta");
  struct Caso {
    const char* nome;
    std::string bytes;
  };
  const Caso casos[] = {
      {"menos de 13 bytes", completo.substr(0, 12)},
      {"tamanho declarado 0", QuadroDados("", 0, 0)},
      // At least D bytes but not the whole frame: the payload is cut.
      {"quadro sem o fim", completo.substr(0, completo.size() - 1)},
      {"so o tamanho do payload", completo.substr(0, 8)},
      {"tamanho que nao cabe", QuadroDados("abc", 0, 0x00300000)},
      {"controle curto", std::string("\x06", 1)},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    r().respostas.push_back({c.bytes});
    Envia(nullptr);
    EXPECT_EQ(StatusErro.codigo, kCodigoTempoEsgotado);
    EXPECT_STREQ(BufferRetorno, ("000001|9999|" + kTempoEsgotado).c_str());
  }
}

// The control frame has 15 bytes: 1 + 8 + 4 for a header declaring length 1, then the 1 + 1 bytes
// that complete it. It is accepted as complete but yields no reply text, which is reported as a
// port failure. The one-byte control frame in the table above never completes and times out
// instead.
TEST_F(TransacaoTeste, QuadroDeControleAceitoDaRespostaVaziaECodigo1) {
  // Long enough for its bytes 9 to 12 to declare a length it then completes.
  std::string controle = std::string("\x06", 1) + std::string(8, '\0') +
                         std::string("\x01\x00\x00\x00", 4) +
                         std::string(2, '\0');
  r().respostas.push_back({controle});
  Envia(nullptr);
  EXPECT_EQ(StatusErro.codigo, kCodigoFalhaPorta);
  EXPECT_EQ(Mensagem(), kFalhaPorta);
  EXPECT_STREQ(BufferRetorno, ("000001|9999|" + kFalhaPorta).c_str());
  EXPECT_EQ(EstadoPorta.PortaAberta, 0);
}

TEST_F(TransacaoTeste, ChecksumErradoNaoMudaOResultado) {
  std::string q = QuadroDados("000001|texto");
  // Flipping one bit of the last byte guarantees a wrong checksum. The reply is still accepted and
  // the port stays open.
  q.back() ^= 0x01;
  r().respostas.push_back({q});
  Envia(nullptr);
  EXPECT_EQ(StatusErro.codigo, 0);
  EXPECT_STREQ(BufferRetorno, "000001|texto");
  EXPECT_EQ(EstadoPorta.PortaAberta, 1);
}

TEST_F(TransacaoTeste, RespostaEmPedacosEBytesAtrasDoQuadroIgnorados) {
  std::string q = QuadroDados("000001|em pedacos") + "lixo";
  // The cuts at 5 and 15 put the length field in the second piece, and the empty piece stands for
  // a read that brings nothing. The reply ends at the declared length, so "lixo" never reaches the
  // buffer.
  r().respostas.push_back({q.substr(0, 5), "", q.substr(5, 10), q.substr(15)});
  Envia(nullptr);
  EXPECT_EQ(StatusErro.codigo, 0);
  EXPECT_STREQ(BufferRetorno, "000001|em pedacos");
}

// At the maximum payload the terminator must still fit after the text; strlen matching the
// returned length shows it is there and in the right place.
TEST_F(TransacaoTeste, PayloadQueEnchePayloadMaximoCabeComTerminador) {
  std::string texto(kMaximoPayloadResposta, 'a');
  r().respostas.push_back({QuadroDados(texto)});
  EXPECT_EQ(Envia(nullptr), static_cast<std::int32_t>(texto.size()));
  EXPECT_EQ(std::strlen(BufferRetorno), texto.size());
}

TEST_F(TransacaoTeste, DispositivoQueNaoParaDeMandar) {
  struct Caso {
    const char* nome;
    std::string cabecalho;
    std::int64_t minimoMs, maximoMs;
  };
  const Caso casos[] = {
      // A frame declaring more than the buffer holds ends at the limit.
      {"nao cabe", QuadroDados("", 0, 0x7fffffff).substr(0, 13), 4000, 5200},
      // A frame that fits but never completes ends at twice the limit.
      {"cabe mas nao completa", QuadroDados("", 0, 2000000).substr(0, 13), 9000,
       10200},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    r().respostas.push_back({c.cabecalho});
    // The endless bytes start only at the write. Set earlier, they would be consumed by the drain
    // that precedes it, which has its own test below.
    r().aoEscrever = [this](const std::string&) { r().repeticao = "z"; };
    // Each read that brings data costs 30 ms of virtual time, without which an endless stream
    // would never reach either limit.
    r().msPorLeituraComDados = 30;
    const std::int64_t antes = r().relogioMs;
    Envia(nullptr, 5000);
    // Cleared so that the next case's drain does not meet bytes left by this one.
    r().repeticao.clear();
    r().aoEscrever = nullptr;
    const std::int64_t passado = r().relogioMs - antes;
    EXPECT_EQ(StatusErro.codigo, kCodigoTempoEsgotado);
    EXPECT_GE(passado, c.minimoMs);
    EXPECT_LE(passado, c.maximoMs);
  }
}

TEST_F(TransacaoTeste, BytesQueSeguemChegandoPassamDoLimite) {
  // A frame trickling in for about seven seconds under a five-second limit.
  std::string q = QuadroDados("000001|" + std::string(200, 'p'));
  std::vector<std::string> pedacos;
  for (char c : q) pedacos.push_back(std::string(1, c));
  r().respostas.push_back(pedacos);
  // The frame is 13 + 207 + 1 = 221 bytes, one per read, so 221 x 30 ms = 6630 ms: past the 5000
  // ms limit but under twice that, the point where an incomplete frame is abandoned.
  r().msPorLeituraComDados = 30;
  Envia(nullptr, 5000);
  EXPECT_EQ(StatusErro.codigo, 0);
  EXPECT_EQ(std::strlen(BufferRetorno), 207u);
}

// If the old bytes survived until the reading, "velho" would stand in front of the reply frame and
// be taken for its header.
TEST_F(TransacaoTeste, EntradaAntigaEDescartadaAntesDaEscrita) {
  r().pendentes = {"velho"};
  r().falhas = {"descarta"};  // survives the purge, so the drain must take it
  r().repeticao.clear();
  Responde("000001|novo");
  Envia(nullptr);
  EXPECT_STREQ(BufferRetorno, "000001|novo");
}

// Here the bytes flow before the write, so the drain itself faces endless input. It must give up
// and let the request go out, hence exactly one written frame.
TEST_F(TransacaoTeste, DescarteTemFimMesmoComDispositivoTagarela) {
  r().repeticao = "tagarela";
  Envia(nullptr, 2000);
  r().repeticao.clear();
  EXPECT_EQ(r().escritos.size(), 1u);
  EXPECT_EQ(StatusErro.codigo, kCodigoTempoEsgotado);
}

TEST_F(TransacaoTeste, DrenoNaoEsperaPorNada) {
  // The drain takes what has arrived, without a waiting read: no virtual
  // time passes before the write when nothing is pending.
  Responde("000001|ok");
  std::int64_t escrita = 0;
  const std::int64_t antes = r().relogioMs;
  r().aoEscrever = [&](const std::string&) { escrita = r().relogioMs; };
  Envia(nullptr);
  EXPECT_EQ(escrita, antes);
  EXPECT_EQ(Contagem("le"), 1);  // the frame, all on the line at once
}

// A failed purge is only logged, but a drain that fails ends the exchange: writing with old input
// possibly still queued could pair the request with a stale reply. Nothing is written and the port
// is released.
TEST_F(TransacaoTeste, DrenoQueNaoPodeLerSemEsperarFechaAPortaSemEscrever) {
  LigaLog();
  r().falhas = {"leDisponivel"};
  Responde("000001|ok");
  Envia(nullptr);
  EXPECT_TRUE(r().escritos.empty());
  EXPECT_EQ(StatusErro.codigo, kCodigoFalhaPorta);
  EXPECT_EQ(Mensagem(), kFalhaPorta);
  EXPECT_STREQ(BufferRetorno, ("000001|9999|" + kFalhaPorta).c_str());
  EXPECT_EQ(EstadoPorta.PortaAberta, 0);
  EXPECT_TRUE(r().abertas.empty());
  const auto log = Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "Drain Error\r\n"), log.end());
}

// Successful exchanges share one opening. The silent one closes the port and replaces the previous
// reply with the failure text, so a caller never sees "segunda" again; the fourth exchange makes
// the second opening.
TEST_F(TransacaoTeste, FalhaDepoisDeSucessoTrocaARespostaEReabreAPorta) {
  Responde("000001|primeira");
  Envia(nullptr);
  Responde("000001|segunda");
  Envia(nullptr);
  EXPECT_EQ(Contagem("abre:\\\\.\\COM3"), 1);
  Envia(nullptr);  // silent
  EXPECT_STREQ(BufferRetorno, ("000001|9999|" + kTempoEsgotado).c_str());
  Responde("000001|terceira");
  Envia(nullptr);
  EXPECT_EQ(Contagem("abre:\\\\.\\COM3"), 2);
  EXPECT_STREQ(BufferRetorno, "000001|terceira");
}

TEST_F(TransacaoTeste, SucessoZeraOStatusInteiro) {
  StatusErro.codigo = 32768;
  // Filling the whole field, terminator included, exposes a reset that only zeroes the first byte.
  std::memset(StatusErro.mensagem, 'x', sizeof StatusErro.mensagem);
  Responde("000001|ok");
  ConsultarStatusOperacional(1, "123");
  EXPECT_EQ(StatusErro.codigo, 0);
  for (char c : StatusErro.mensagem) ASSERT_EQ(c, '\0');
}

TEST_F(TransacaoTeste, FalhasDeConfiguracaoSoSaoLogadas) {
  LigaLog();
  r().falhas = {"descarta", "esvazia", "modem"};
  r().modem = 0;
  EstadoPorta.PortaAberta = 0;
  Responde("000001|ok");
  Envia(nullptr);
  EXPECT_EQ(StatusErro.codigo, 0);
  auto log = Log();
  // Purge and flush appear twice because they run once when the port opens and once more before
  // the write. The exact match also shows that this path does not log a successful reply.
  const std::vector<std::string> esperado = {
      "porta: ",
      "\\\\.\\COM3",
      "\r\n",
      "PurgeComm Error",
      "FlushFileBuffers Error",
      "000001|Cmd",
      "PurgeComm Error",
      "FlushFileBuffers Error",
      "GetCommModemStatus() Failed!\r\n"};
  EXPECT_EQ(log, esperado);
  EXPECT_EQ(r().rastro.find("CTS_ON"), std::string::npos);
}

TEST_F(TransacaoTeste, RastroDaTrocaUmaLinhaInteiraPorChamada) {
  Responde("000001|ok");
  Envia(nullptr);
  EXPECT_EQ(r().linhasRastro,
            (std::vector<std::string>{"req -> 000001|Cmd\n", "CTS_ON\r\n",
                                      "DSR_ON\r\n", "ret <- 000001|ok\n",
                                      std::string(79, '-') + "\n"}));
}

// The limit counts the whole line: 7 + 4088 + 1 = 4096 bytes. A cut line keeps 4096 - 7 - 12 - 1 =
// 4076 bytes of the reply, the 12 being the "...[cortado]" mark. Only the trace is shortened;
// BufferRetorno holds the full text.
TEST_F(TransacaoTeste, LinhaDeRastroLongaECortadaEm4KB) {
  struct Caso {
    std::size_t tamanho;
    bool cortada;
  };
  // "ret <- ", the reply and "\n": 4096 bytes fit whole, one more does not.
  const Caso casos[] = {{4088, false}, {4089, true}, {1500000, true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tamanho);
    const std::string texto = "000001|" + std::string(c.tamanho - 7, 'r');
    r().linhasRastro.clear();
    Responde(texto);
    Envia(nullptr);
    ASSERT_EQ(std::string(BufferRetorno), texto);
    const std::string& linha = r().linhasRastro.at(3);
    if (!c.cortada) {
      EXPECT_EQ(linha, "ret <- " + texto + "\n");
      continue;
    }
    EXPECT_EQ(linha.size(), 4096u);
    EXPECT_EQ(linha, "ret <- " + texto.substr(0, 4096 - 7 - 12 - 1) +
                         "...[cortado]\n");
  }
}

// Masking applies to what is recorded, not to what is sent: the payload must still carry the real
// code. The mask is eight asterisks for a code of eleven characters and for one of a single
// character.
TEST_F(TransacaoTeste, CodigoDeAtivacaoMascaradoNoLogENoRastro) {
  LigaLog();
  Responde("000001|10000|ok|");
  ConsultarStatusOperacional(1, "segredo-123");
  EXPECT_EQ(PayloadEscrito(), "000001|ConsultarStatusOperacional|segredo-123");
  auto log = Log();
  EXPECT_EQ(log.at(3), "000001|ConsultarStatusOperacional|********");
  EXPECT_EQ(r().rastro.find("segredo"), std::string::npos);
  EXPECT_NE(
      r().rastro.find("req -> 000001|ConsultarStatusOperacional|********\n"),
      std::string::npos);
  // The mask does not tell the code's length either.
  Responde("000002|10000|ok|");
  ConsultarStatusOperacional(2, "s");
  EXPECT_EQ(Log().at(Log().size() - 2),
            "000002|ConsultarStatusOperacional|********");
}

TEST_F(TransacaoTeste, RequisicaoGrandeDemaisERecusadaSemEnviar) {
  Responde("000001|ok");
  Envia(nullptr);
  const std::size_t cabe =
      kMaximoPayloadRequisicao - std::strlen("000001|Cmd|");
  // One byte over the limit once "000001|Cmd|" is counted. Unlike the other failures, this refusal
  // leaves the port open and the sequence unchanged, because nothing was sent.
  std::string grande(cabe + 1, 'g');
  Envia(grande.c_str());
  EXPECT_EQ(r().escritos.size(), 1u);
  EXPECT_EQ(StatusErro.codigo, kCodigoFalhaPorta);
  EXPECT_EQ(Mensagem(), kMensagemRequisicaoGrande);
  EXPECT_EQ(std::string(BufferRetorno),
            std::string("000001|9999|") + kMensagemRequisicaoGrande);
  EXPECT_EQ(EstadoPorta.SequenciaQuadro, 1);
  EXPECT_EQ(EstadoPorta.PortaAberta, 1);
  // The largest request that fits goes out whole.
  grande.pop_back();
  Responde("000001|ok");
  Envia(grande.c_str());
  ASSERT_EQ(r().escritos.size(), 2u);
  // The framing adds 9 bytes, so the largest payload is 1577855.
  EXPECT_EQ(r().escritos[1].size(), 1577864u);
}

TEST_F(TransacaoTeste, CadaChamadaDaPlataformaPodeFalhar) {
  // Count the calls of one whole exchange from a closed port, then make each
  // of them fail in turn: every run ends in a reply and a consistent state.
  Responde("000001|ok");
  Envia(nullptr);
  const int total = r().chamadasContadas;
  ASSERT_GT(total, 8);
  for (int k = 1; k <= total; ++k) {
    for (bool persistente : {false, true}) {
      SCOPED_TRACE(testing::Message() << "k=" << k << " p=" << persistente);
      // Closing first makes each run start with the opening, as the counted one did. The counter
      // is zeroed afterwards so that the closing does not shift which call is the k-th.
      FechaPorta();
      r().chamadasContadas = 0;
      r().falhaNaChamada = k;
      r().falhaPersistente = persistente;
      // Drops input left over from a previous run that failed before reading it.
      r().leituras.clear();
      Responde("000001|ok");
      Envia(nullptr);
      r().falhaNaChamada.reset();
      const std::string resposta = BufferRetorno;
      const auto codigo = StatusErro.codigo;
      // The four codes are success, port failure, timeout and write failure. In these runs the
      // port is open exactly when the code is 0.
      EXPECT_TRUE(codigo == 0 || codigo == 1 || codigo == 32768 ||
                  codigo == 32769);
      if (codigo == 0) {
        EXPECT_EQ(resposta, "000001|ok");
        EXPECT_EQ(EstadoPorta.PortaAberta, 1);
      } else {
        EXPECT_EQ(resposta, "000001|9999|" + Mensagem());
        EXPECT_EQ(EstadoPorta.PortaAberta, 0);
        EXPECT_EQ(EstadoPorta.HandlePorta, kSemPorta);
      }
    }
  }
}

// Whatever bytes the device sends, in whatever pieces, the exchange ends with
// a reply and a consistent state.
TEST_F(TransacaoTeste, BytesQuaisquerDoDispositivoNuncaQuebramATroca) {
  Sorteio sorteia(2463534242u);
  for (int i = 0; i < 400; ++i) {
    SCOPED_TRACE(i);
    std::string bytes(sorteia(64), '\0');
    for (auto& b : bytes) b = static_cast<char>(sorteia(256));
    // Half of the cases look like a data frame, a third of those with a
    // length field that the bytes complete.
    if (sorteia(2) == 0 && bytes.size() >= 14) {
      bytes[0] = '\x01';
      if (sorteia(3) == 0) {
        // The 14 are the 13 header bytes and the checksum: 20 bytes declare a payload of 6. The
        // size check above keeps the subtraction from wrapping around; exactly 14 bytes declare 0,
        // which counts as an incomplete reply.
        const std::uint32_t d = static_cast<std::uint32_t>(bytes.size() - 14);
        for (int k = 0; k < 4; ++k)
          bytes[9 + k] = static_cast<char>(d >> 8 * k);
      }
    }
    std::vector<std::string> pedacos;
    // substr stops at the end of the string, so the last piece may be shorter than n, and p may
    // pass the size without harm. No bytes at all gives no pieces, which is a silent device.
    for (std::size_t p = 0; p < bytes.size();) {
      std::size_t n = 1 + sorteia(8);
      pedacos.push_back(bytes.substr(p, n));
      p += n;
    }
    r().respostas.push_back(pedacos);
    testing::internal::CaptureStdout();
    Envia(nullptr);
    testing::internal::GetCapturedStdout();
    // Bytes behind a completed frame, or left by an abandoned one, must not feed the next case.
    r().leituras.clear();
    const std::string resposta = BufferRetorno;
    if (StatusErro.codigo == 0) {
      // BufferRetorno is read as a C string here, so success also implies that the reply does not
      // start with a zero byte.
      EXPECT_FALSE(resposta.empty());
      EXPECT_EQ(EstadoPorta.PortaAberta, 1);
    } else {
      EXPECT_EQ(resposta, "000001|9999|" + Mensagem());
      EXPECT_EQ(EstadoPorta.PortaAberta, 0);
    }
  }
}

}  // namespace
