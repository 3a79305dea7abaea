// The sale: the payload that goes out, the reply that comes back inflated,
// and the decoded receipt.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "encoding/base64.h"
#include "link/estado_porta.h"
#include "link/transacao.h"
#include "nucleo_teste.h"
#include "satqelmo.h"
#include "state/buffer_retorno.h"
#include "state/status_erro.h"
#include "venda_exemplo.h"

namespace {

std::string Infla(const std::string& stream) {
  // uncompress does not grow its output, so the buffer is made larger than the sales used here: 8
  // MiB. n goes in as that capacity and comes back as the size written.
  std::string saida(8 << 20, '\0');
  uLongf n = saida.size();
  EXPECT_EQ(
      uncompress(reinterpret_cast<Bytef*>(saida.data()), &n,
                 reinterpret_cast<const Bytef*>(stream.data()), stream.size()),
      Z_OK);
  saida.resize(n);
  return saida;
}

class VendaTeste : public NucleoTeste {
 protected:
  void SetUp() override {
    NucleoTeste::SetUp();
    // The decoded receipt is global and outlives a test, so it is emptied before each one.
    LimpaBufferDecodificado();
    AbreSerialSAT(3, 0, 0, 0, 0);
  }
  // The payload of the last frame written, after "%06d|EnviarDadosVenda|".
  std::string PayloadVenda() {
    const std::string& q = r().escritos.back();
    std::string p = q.substr(8, q.size() - 9);
    // Fixed to session 1, so every sale checked through this helper must use that number.
    const std::string prefixo = "000001|EnviarDadosVenda|";
    EXPECT_EQ(p.substr(0, prefixo.size()), prefixo);
    return p.substr(prefixo.size());
  }
  // Splits the sale payload, checking its layout, and returns the sale text.
  std::string VendaEnviada(const std::string& codigo) {
    std::string p = PayloadVenda();
    EXPECT_EQ(p.substr(0, codigo.size() + 1), codigo + "|");
    std::string resto = p.substr(codigo.size() + 1);
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i)
      n |= std::uint32_t{(unsigned char)resto[i]} << 8 * i;
    EXPECT_EQ(n, resto.size() - 4);
    return Infla(resto.substr(4));
  }
  // Base64ToAscii takes no input here: it returns the receipt decoded by the last sale, so the
  // order of calls matters.
  std::string Decodificado() {
    return reinterpret_cast<const char*>(Base64ToAscii());
  }
};

TEST_F(VendaTeste, VendaDeTamanhoRealIdaEVolta) {
  const std::string venda =
      VendaExemplo(150, " versao=\"0.07\" xmlns=\"urn:x\"");
  ASSERT_GT(venda.size(), 40000u);
  // The byte \xe9 checks that a character outside ASCII survives the Base64 decoding.
  const std::string cfe = "<CFe><infCFe Id=\"CFe35" + std::string(42, '1') +
                          "\">autorizado \xe9 assim</infCFe></CFe>";
  const std::string campos = "000001|06000|0000|Emitido com sucesso|||";
  // The reply has six fields, four length bytes and the stream. 1234 is not taken from the
  // stream's size: other tests pass 7, 1 and 99 and the document is inflated all the same, while 0
  // means there is none.
  Responde(campos + U32(1234) + Comprime(Base64(cfe)) +
           "|20261222101500|CFe35111|10.50||QRsig==");
  char* resposta = EnviarDadosVenda(1, "12345678", venda.c_str());
  EXPECT_EQ(resposta, BufferRetorno);
  const std::string enviada = VendaEnviada("12345678");
  EXPECT_EQ(enviada, VendaExemplo(150, ""));
  // The inflated text takes the place of the length and the stream. The fields sent after the
  // stream do not appear in the returned reply.
  EXPECT_EQ(std::string(resposta), campos + Base64(cfe));
  EXPECT_EQ(Decodificado(), cfe);
  EXPECT_EQ(StatusErro.codigo, 0);
  // The sale takes its text from the fourth field, where the other commands' scan uses the third.
  EXPECT_STREQ(StatusErro.mensagem, "Codigo: 06000.\nEmitido com sucesso");
}

TEST_F(VendaTeste, AparaAsTagsDoPrimeiroCFe) {
  struct Caso {
    const char* nome;
    std::string venda, enviada;
  };
  // Just the first tag found is trimmed, and a longer name ending in CFe counts as one: in the
  // NFCFe case the outer tag loses its attributes and the inner CFe keeps b="2". A tag that is not
  // closed is sent unchanged, since there is no end to cut to.
  const Caso casos[] = {
      {"sem atributos", "<CFe><infCFe/></CFe>", "<CFe><infCFe/></CFe>"},
      {"com atributos", "<a/><CFe versao=\"0.07\" x=\"1\"><b>fim</b></CFe>",
       "<a/><CFe><b>fim</b></CFe>"},
      {"fim de um nome mais longo", "<NFCFe a=\"1\"><CFe b=\"2\"/></NFCFe>",
       "<NFCFe><CFe b=\"2\"/></NFCFe>"},
      {"sem CFe", "<venda x=\"1\"/>", "<venda x=\"1\"/>"},
      {"sem > depois", "<CFe versao=\"0.07\"", "<CFe versao=\"0.07\""},
      {"vazia", "", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Responde("000001|06000|0000|ok|||" + U32(0));
    EnviarDadosVenda(1, "abc", c.venda.c_str());
    EXPECT_EQ(VendaEnviada("abc"), c.enviada);
  }
}

// The cut-out start tag leaves the sale in two pieces; the stream must be
// the one that compressing the cut text whole gives, byte for byte, also
// when the sale spans many of deflate's blocks.
TEST_F(VendaTeste, ComprimidaComoOTextoAparadoInteiro) {
  const std::string corpo = VendaExemplo(3000, "");
  // Points at the > of the start tag, so the attributes go in right after the name and trimming
  // them must give back corpo.
  const std::size_t tag = corpo.find("<CFe>") + 4;
  const std::string comAtributos =
      corpo.substr(0, tag) + " versao=\"0.07\"" + corpo.substr(tag);
  struct Caso {
    const char* nome;
    std::string venda, enviada;
  };
  const Caso casos[] = {
      {"sem atributos", corpo, corpo},
      {"com atributos", comAtributos, corpo},
      {"sem > depois", "<CFe " + std::string(200000, 'x'),
       "<CFe " + std::string(200000, 'x')},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Responde("000001|06000|0000|ok|||" + U32(0));
    EnviarDadosVenda(1, "abc", c.venda.c_str());
    std::string esperado(compressBound(c.enviada.size()), '\0');
    // n is the room on entry and the compressed size on return; compressBound gives the worst
    // case, so the call has enough space.
    uLongf n = esperado.size();
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(esperado.data()), &n,
                        reinterpret_cast<const Bytef*>(c.enviada.data()),
                        c.enviada.size(), 2),
              Z_OK);
    esperado.resize(n);
    // Skips "abc|" and the four length bytes, 8 in all, to reach the stream.
    EXPECT_EQ(PayloadVenda().substr(8), esperado);
  }
}

TEST_F(VendaTeste, ContagemDeBytesDoPayload) {
  Responde("000001|06000|0000|ok|||" + U32(0));
  EnviarDadosVenda(1, "abc", "<CFe/>");
  const std::string p = PayloadVenda();
  const std::string stream = p.substr(8);
  EXPECT_EQ(p.size(), 3 + 1 + 4 + stream.size());
  EXPECT_EQ(p.substr(4, 4), U32(static_cast<std::uint32_t>(stream.size())));
  // Index 6 is the third length byte, which is zero for any stream under 64 KiB. Sending the
  // payload as text would end it there.
  EXPECT_EQ(p[6], '\0');  // zero bytes of the length go out too
  // zlib format, level 2.
  EXPECT_EQ(static_cast<unsigned char>(stream[0]), 0x78);
  // zlib writes 0x5e for levels 2 to 5, so this byte alone does not prove level 2; the comparison
  // with compress2 above does.
  EXPECT_EQ(static_cast<unsigned char>(stream[1]), 0x5e);
}

TEST_F(VendaTeste, RespostasSemDocumento) {
  struct Caso {
    const char* nome;
    std::string resposta, retornada, mensagem;
  };
  // An empty retornada stands for a reply that comes back unchanged. With fewer than four fields
  // the text is empty, and with no separator the code is too. The 100-character third field also
  // leaves the text empty, although a fourth field follows it.
  const Caso casos[] = {
      {"M zero", std::string("1|A|B|C|D|E|\0\0\0\0", 16), "1|A|B|C|D|E|",
       "Codigo: A.\nC"},
      {"menos de seis |", "1|A|B", "1|A|B", "Codigo: A.\n"},
      {"sem |", "sem separador", "sem separador", "Codigo: .\n"},
      {"terceiro campo longo demais",
       "1|A|" + std::string(100, 't') + "|C|D|E|", "", "Codigo: A.\n"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Leaves a false receipt behind, so the empty result below shows that the sale cleared it.
    std::memset(BufferDecodificado(), 'x', 16);
    Responde(c.resposta);
    EXPECT_EQ(std::string(EnviarDadosVenda(1, "abc", "<CFe/>")),
              c.retornada.empty() ? std::string(c.resposta) : c.retornada);
    EXPECT_EQ(std::string(StatusErro.mensagem), c.mensagem);
    EXPECT_EQ(Decodificado(), "");
  }
}

TEST_F(VendaTeste, FluxoZlibCorrompidoCortaARespostaMesmoAssim) {
  std::string stream = Comprime(Base64("documento"));
  // Damages bytes 5 and 6, behind the two-byte zlib header, so the failure comes while inflating.
  stream[5] ^= 0x5a;
  stream[6] ^= 0xa5;
  Responde("1|A|B|C|D|E|" + U32(7) + stream);
  std::string retornada = EnviarDadosVenda(1, "abc", "<CFe/>");
  // Checks the six plain fields and no more, because how much text comes out before the error
  // depends on the damage.
  EXPECT_EQ(retornada.substr(0, 12), "1|A|B|C|D|E|");
  EXPECT_EQ(StatusErro.codigo, 0);
}

TEST_F(VendaTeste, TextoInfladoGrandeDemaisECortadoNos2MiB) {
  const std::string campos = "1|A|B|C|D|E|";
  // 3 MiB of one letter compress to a small stream that fits a frame, but inflated behind the 12
  // bytes of fields they exceed the 2 MiB buffer. The text is cut so that the terminator takes the
  // last byte.
  Responde(campos + U32(1) + Comprime(std::string(3 << 20, 'Q')));
  EnviarDadosVenda(1, "abc", "<CFe/>");
  EXPECT_EQ(std::strlen(BufferRetorno), kTamanhoBufferRetorno - 1);
  EXPECT_EQ(std::string(BufferRetorno, 12), campos);
}

TEST_F(VendaTeste, PortaFechadaDepoisDaTroca) {
  std::memset(BufferDecodificado(), 'x', 16);
  EnviarDadosVenda(1, "abc", "<CFe/>");  // silent device: a time-out
  EXPECT_EQ(EstadoPorta.PortaAberta, 0);
  EXPECT_EQ(Decodificado(), "");
  EXPECT_EQ(StatusErro.codigo, 32768);
  // The sale composes its message from the error reply too: 9999 is the second field, and there is
  // no fourth. The status code of the time-out is kept.
  EXPECT_STREQ(StatusErro.mensagem, "Codigo: 9999.\n");
  EXPECT_STREQ(BufferRetorno,
               "000001|9999|Timeout na comunica\xe7\xe3o com o equipamento.");
}

TEST_F(VendaTeste, LogMostraAVendaEMascaraOCodigo) {
  LigaLog();
  Responde("000001|06000|0000|ok|||" + U32(0));
  EnviarDadosVenda(1, "segredo", "<CFe a=\"1\">x</CFe>");
  auto log = Log();
  ASSERT_GE(log.size(), 5u);
  // The trimmed sale is logged before the port is opened. The port's three entries follow, so the
  // request is entry 4.
  EXPECT_EQ(log[0], "<CFe>x</CFe>");
  // The request entry ends at the first zero byte of the length.
  const std::string n(1, static_cast<char>(PayloadVenda().size() - 12));
  EXPECT_EQ(log[4], "000001|EnviarDadosVenda|********|" + n);
  for (auto& e : log) EXPECT_EQ(e.find("segredo"), std::string::npos);
}

// Produces text that hardly compresses. The values run from 1 to 255, without zero, so c_str()
// passes all n characters. The fixed start makes it repeatable.
std::string TextoAleatorio(std::size_t n) {
  std::string s(n, ' ');
  std::uint32_t x = 12345;
  for (auto& c : s) {
    x = x * 1103515245 + 12345;
    c = static_cast<char>(1 + (x >> 16) % 255);
  }
  return s;
}

TEST_F(VendaTeste, VendaQueNaoCabeERecusadaSemEnviar) {
  struct Caso {
    const char* nome;
    std::size_t tamanho;
    const char* mensagem;
  };
  // The two sizes fail at different steps. 1600000 bytes compress, but to more than a frame's
  // 1577864 bytes; 3000000 exceed the 2 MiB output during compression, which has its own message.
  const Caso casos[] = {
      {"compactada passa do quadro", 1600000, kMensagemRequisicaoGrande},
      {"compactada passa de 2 MiB", 3000000,
       "Erro ao compactar os dados da venda."},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    std::memset(BufferDecodificado(), 'x', 16);
    std::string venda = TextoAleatorio(c.tamanho);
    EnviarDadosVenda(1, "abc", venda.c_str());
    EXPECT_TRUE(r().escritos.empty());
    EXPECT_EQ(StatusErro.codigo, 1);
    EXPECT_STREQ(StatusErro.mensagem, c.mensagem);
    EXPECT_EQ(std::string(BufferRetorno),
              std::string("000001|9999|") + c.mensagem);
    EXPECT_EQ(Decodificado(), "");
  }
}

TEST_F(VendaTeste, TextosNulos) {
  Responde("000001|06000|0000|ok|||" + U32(0));
  // Null texts count as empty: the payload is a |, the length and the stream of an empty sale.
  EnviarDadosVenda(1, nullptr, nullptr);
  EXPECT_EQ(VendaEnviada(""), "");
}

}  // namespace

namespace {

std::size_t ContaCampos(const std::string& resposta) {
  return static_cast<std::size_t>(
             std::count(resposta.begin(), resposta.end(), '|')) +
         1;
}

TEST_F(VendaTeste, FluxoComORestoDaRespostaDaDozeCamposEODocumentoSozinho) {
  const std::string cfe = "<CFe><infCFe Id=\"CFe35" + std::string(42, '1') +
                          "\"><total><vCFe>10.50</vCFe></total></infCFe></CFe>";
  const std::string campos = "000001|06000|0000|Emitido com sucesso|||";
  const std::string resto = Base64(cfe) + "|20261222101500|CFe35" +
                            std::string(42, '1') + "|10.50|12345678909|QRsig==";
  Responde(campos + U32(99) + Comprime(resto));
  const std::string resposta = EnviarDadosVenda(1, "12345678", "<CFe/>");
  // Here the stream carries the document and the remaining fields. The 6 separators in campos and
  // the 5 in resto give 12 fields. Decoding must stop at the first | of the inflated text, or the
  // date would follow the receipt.
  EXPECT_EQ(resposta, campos + resto);
  EXPECT_EQ(ContaCampos(resposta), 12u);
  EXPECT_EQ(Decodificado(), cfe);  // nothing after </CFe>
}

// A sale whose compressed request fits the sale's own room but not the frame
// once the exchange's prefix is in front of it is refused like any other
// request too large for a frame: its message stays, and the error reply is
// logged once.
TEST_F(VendaTeste, VendaQueSoNaoCabeComOPrefixoERecusadaUmaVez) {
  const std::string codigo = "abc";
  const std::size_t prefixo = std::strlen("000001|EnviarDadosVenda|");
  // The largest frame less its 9 bytes of header and checksum leaves 1577855 for the payload.
  const std::size_t maximo = 1577864 - 9;
  // Random bytes compress to a size that grows with their length: the
  // longest sale whose request still fits lands in the window the prefix
  // makes.
  const std::string aleatorio = TextoAleatorio(1600000);
  auto total = [&](std::size_t n) {
    uLongf tamanho = compressBound(n);
    std::string saida(tamanho, '\0');
    compress2(reinterpret_cast<Bytef*>(saida.data()), &tamanho,
              reinterpret_cast<const Bytef*>(aleatorio.data()), n, 2);
    // The 5 bytes are the | and the length field; the prefix is left out on purpose, as the sale's
    // own check sees it.
    return codigo.size() + 5 + tamanho;
  };
  std::size_t cabe = 1500000, naoCabe = aleatorio.size();
  ASSERT_LE(total(cabe), maximo);
  ASSERT_GT(total(naoCabe), maximo);
  // Halves the range while keeping that cabe fits and naoCabe does not, until they are neighbours.
  while (naoCabe - cabe > 1) {
    const std::size_t meio = (cabe + naoCabe) / 2;
    (total(meio) <= maximo ? cabe : naoCabe) = meio;
  }
  // Confirms that the sale found lies in the window: it fits alone, but the 24 bytes of the prefix
  // push it over.
  ASSERT_GT(total(cabe), maximo - prefixo);
  const std::string venda = aleatorio.substr(0, cabe);
  LigaLog();
  EnviarDadosVenda(1, codigo.c_str(), venda.c_str());
  EXPECT_TRUE(r().escritos.empty());
  EXPECT_EQ(StatusErro.codigo, 1);
  EXPECT_STREQ(StatusErro.mensagem, kMensagemRequisicaoGrande);
  const std::string erro =
      std::string("000001|9999|") + kMensagemRequisicaoGrande;
  EXPECT_EQ(std::string(BufferRetorno), erro);
  const auto log = Log();
  EXPECT_EQ(std::count(log.begin(), log.end(), erro), 1);
}

TEST_F(VendaTeste, SemMemoriaParaOsBlocosRecusaSemEnviar) {
  DescarregaBiblioteca();  // the blocks are made again on the next sale
  CarregaBiblioteca();
  r().falhas.insert("aloca");
  // Nothing is sent by the refused sale, so this reply stays queued and answers the second one.
  Responde("000001|06000|0000|ok|||" + U32(0));
  std::memset(BufferDecodificado(), 'x', 16);
  EnviarDadosVenda(1, "abc", "<CFe/>");
  EXPECT_TRUE(r().escritos.empty());
  EXPECT_EQ(StatusErro.codigo, 1);
  EXPECT_STREQ(StatusErro.mensagem, kMensagemSemMemoria);
  EXPECT_EQ(std::string(BufferRetorno),
            std::string("000001|9999|") + kMensagemSemMemoria);
  EXPECT_EQ(Decodificado(), "");
  // Once memory can be had again, the next sale goes out.
  r().falhas.clear();
  EnviarDadosVenda(1, "abc", "<CFe/>");
  EXPECT_EQ(r().escritos.size(), 1u);
  EXPECT_STREQ(StatusErro.mensagem, "Codigo: 06000.\nok");
}

}  // namespace
