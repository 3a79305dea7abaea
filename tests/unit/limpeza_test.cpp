// A clear covers only what was written since the last one, yet leaves each
// large buffer exactly as a clear over its full size would: after every kind
// of exchange, following one that filled the buffers far, each clear is
// compared with a full clear of the same contents.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "encoding/base64.h"
#include "link/buffers_transporte.h"
#include "nucleo_teste.h"
#include "satqelmo.h"
#include "state/buffer_retorno.h"

namespace {

struct BufferGrande {
  const char* nome;
  std::function<unsigned char*()> inicio;
  std::size_t tamanho;
  void (*limpa)();
};

unsigned char* Bytes(void* p) { return static_cast<unsigned char*>(p); }

const BufferGrande kBuffers[] = {
    {"BufferRecepcao", [] { return Bytes(BuffersTransporte.BufferRecepcao); },
     kTamanhoBufferRecepcao, LimpaBuffersTransporte},
    {"BufferLeitura", [] { return Bytes(BuffersTransporte.BufferLeitura); },
     kTamanhoBufferLeitura, LimpaBuffersTransporte},
    {"BufferRequisicao",
     [] { return Bytes(BuffersTransporte.BufferRequisicao); },
     kTamanhoBufferRequisicao, LimpaBuffersTransporte},
    {"CopiaRequisicao", [] { return Bytes(BuffersTransporte.CopiaRequisicao); },
     kTamanhoCopiaRequisicao, LimpaBuffersTransporte},
    {"BufferQuadro", [] { return Bytes(BuffersTransporte.BufferQuadro); },
     kTamanhoBufferQuadro, LimpaBuffersTransporte},
    {"BufferRetorno", [] { return Bytes(BufferRetorno); },
     kTamanhoBufferRetorno, LimpaBufferRetorno},
    {"BufferDecodificado", [] { return BufferDecodificado(); },
     kTamanhoBufferDecodificado, LimpaBufferDecodificado},
};

// `n` characters of the Base64 alphabet, spread so that zlib cannot shrink
// them much: the frames that carry them are large too.
std::string TextoBase64(std::size_t n) {
  static const char* a =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  Sorteio sorteia(88172645u);
  std::string s(n, 'A');
  for (char& c : s) c = a[sorteia(64)];
  return s;
}

// A sale reply whose receipt inflates to a Base64 text of `n` characters.
std::string RespostaVenda(std::size_t n) {
  return "000001|06000|0000|Emitido com sucesso|||" + U32(1) +
         Comprime(TextoBase64(n)) + "|20161222101500|CFe35";
}

// One kind of exchange: what the device answers (nothing: it stays silent),
// what else the platform does, and the export called.
struct Troca {
  const char* nome;
  std::string resposta;
  std::function<void()> chamada;
  std::function<void(Roteiro&)> prepara = [](Roteiro&) {};
};

class LimpezaTeste : public NucleoTeste {
 protected:
  // Fills every large buffer far: a long request, then a sale with a large
  // receipt and a long reply.
  void EncheOsBuffers() {
    AbreSerialSAT(3, 0, 0, 0, 0);
    Responde("000001|10000|ok|");
    ConsultarStatusOperacional(1, std::string(300000, 'c').c_str());
    r().respostas.push_back({QuadroDados(RespostaVenda(400000))});
    EnviarDadosVenda(1, "12345678", "<CFe><infCFe/></CFe>");
    ASSERT_GT(std::strlen(BufferRetorno), 400000u);
    const unsigned char* documento = BufferDecodificado();
    ASSERT_TRUE(std::any_of(documento + 290000, documento + 300000,
                            [](unsigned char c) { return c != 0; }));
  }

  void Executa(const Troca& t) {
    CloseSerial();
    ReiniciaRoteiro();
    EncheOsBuffers();
    t.prepara(r());
    if (!t.resposta.empty()) r().respostas.push_back({t.resposta});
    t.chamada();
  }

  // Each buffer's clear against a full clear of what it holds now.
  void ComparaLimpezas() {
    for (const BufferGrande& b : kBuffers) {
      SCOPED_TRACE(b.nome);
      unsigned char* inicio = b.inicio();
      std::vector<unsigned char> referencia(inicio, inicio + b.tamanho);
      std::memset(referencia.data(), 0, referencia.size());
      b.limpa();
      const auto diferenca =
          std::mismatch(referencia.begin(), referencia.end(), inicio);
      EXPECT_EQ(diferenca.first, referencia.end())
          << "differs at byte " << diferenca.first - referencia.begin();
    }
  }
};

TEST_F(LimpezaTeste, CadaLimpezaDeixaOQueUmaLimpezaCompletaDeixaria) {
  // One line per kind of exchange; a command that returns a document joins
  // with its own.
  const Troca trocas[] = {
      {"consulta", QuadroDados("000001|08000|SAT em Opera\xe7\xe3o|"),
       [] { ConsultarSAT(1); }},
      {"consulta de resposta longa",
       QuadroDados("000001|10000|" + std::string(700000, 's')),
       [] { ConsultarStatusOperacional(1, "12345678"); }},
      {"resposta com zeros no meio",
       QuadroDados(std::string("000001|a\0b\0c", 12) + std::string(5000, 'z')),
       [] { ConsultarSAT(1); }},
      {"venda com documento", QuadroDados(RespostaVenda(20000)),
       [] { EnviarDadosVenda(1, "12345678", "<CFe versao=\"0.07\"/>"); }},
      {"venda com documento maior que o retorno",
       QuadroDados(RespostaVenda(2500000)),
       [] { EnviarDadosVenda(1, "12345678", "<CFe/>"); }},
      {"venda sem documento",
       QuadroDados("000001|06001|1999|Recusada|||" + U32(0)),
       [] { EnviarDadosVenda(1, "00000000", "<CFe/>"); }},
      {"venda sem resposta", "",
       [] { EnviarDadosVenda(1, "12345678", "<CFe/>"); }},
      {"tempo esgotado", "", [] { ConsultarSAT(1); }},
      {"cancelamento com documento",
       QuadroDados("000001|07000|0000|ok|||" + TextoBase64(30000) +
                   "|20161222101500|CFe35|1.00||QR"),
       [] { CancelarUltimaVenda(1, "c", "CFe35", "<CFeCanc/>"); }},
      {"log extraido",
       QuadroDados("000001|15000|ok|0000||" + TextoBase64(9000)),
       [] { ExtrairLogs(1, "c"); }},
      {"ultima sessao fiscal",
       QuadroDados("000001|06000|0000|ok|||" + TextoBase64(5000) + "|t|k|1||q"),
       [] { ConsultarUltimaSessaoFiscal(1, "c"); }},
      {"log extraido sem resposta", "", [] { ExtrairLogs(1, "c"); }},
      {"quadro incompleto",
       QuadroDados("000001|" + std::string(3000, 'i')).substr(0, 2900),
       [] { ConsultarSAT(1); }},
      {"resposta vazia", QuadroDados(std::string(20, '\0')),
       [] { ConsultarSAT(1); }},
      {"requisicao recusada", "",
       [] {
         ConsultarStatusOperacional(1, std::string(1600000, 'r').c_str());
       }},
      {"falha de escrita", QuadroDados("000001|ok"), [] { ConsultarSAT(1); },
       [](Roteiro& r) { r.falhas = {"escreve"}; }},
      {"porta que nao abre", "", [] { ConsultarSAT(1); },
       [](Roteiro& r) {
         CloseSerial();
         r.portasExistentes.clear();
       }},
  };
  for (const Troca& t : trocas) {
    SCOPED_TRACE(t.nome);
    Executa(t);
    ComparaLimpezas();
  }
}

// A host may write into the buffers it is handed: a text it leaves running
// on from the reply or the document is cleared with them.
TEST_F(LimpezaTeste, TextoQueOHostEstendeuELimpoJunto) {
  AbreSerialSAT(3, 0, 0, 0, 0);
  Responde("000001|08000|ok|");
  std::strcat(ConsultarSAT(1), "acrescentado pelo host");
  std::memset(Base64ToAscii(), 'h', 5000);
  ComparaLimpezas();
}

}  // namespace
