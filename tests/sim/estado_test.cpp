// The device as a state machine: activation, blocking, the activation code,
// cancellation, the kept sessions, the event log and the network settings.
#include <gtest/gtest.h>

#include "certificado_teste.h"
#include "sat_teste.h"
#include "sim/cripto/material.h"
#include "sim/documentos/certificado_der.h"
#include "sim/documentos/chave_acesso.h"
#include "sim/linha/base64.h"

namespace satsim {
namespace {

using satsim_teste::CancelamentoExemplo;
using satsim_teste::Carimbo;
using satsim_teste::DecodificaBase64;
using satsim_teste::kInstante;
using satsim_teste::SatDeTeste;

// It is the last of the 28 status fields, so tests check the field count before or rely on a
// successful reply when they index with it.
constexpr int kEstadoOperacao = 27;  // ESTADO_OPERACAO, counted from 0

ConfiguracaoDispositivo NaoAtivado() {
  ConfiguracaoDispositivo c;
  c.estado = EstadoDispositivo::naoAtivado;
  return c;
}

// The key goes in twice, as a field of its own and inside the cancellation XML. It is passed with
// its CFe prefix, exactly as field 8 of a sale's reply gives it.
std::string Cancela(const std::string& sessao, const std::string& chave,
                    const std::string& codigo = "12345678") {
  return sessao + "|CancelarUltimaVenda|" + codigo + "|" + chave + "|" +
         CancelamentoExemplo(chave);
}

TEST(Ativacao, NovoDispositivoAtivadoComOCodigoDado) {
  SatDeTeste sat(NaoAtivado());
  // Before activation: the status is served, with no certificate yet; a
  // sale is refused whatever the code.
  auto status = sat.Campos("000001|ConsultarStatusOperacional|qualquer");
  ASSERT_EQ(status.size(), 28u);
  EXPECT_EQ(status[25], "");
  // 06002 comes from the missing activation, ahead of any look at the code.
  EXPECT_EQ(sat.Vende("000002")[1], "06002");

  // Option 1 activates at once and returns a certificate request in field 5. The code given here
  // becomes the activation code, and 35 is the state.
  const auto ativa =
      sat.Campos("000003|AtivarSAT|1|segredo-1|08723218000186|35");
  ASSERT_EQ(ativa.size(), 6u);
  EXPECT_EQ(ativa[1], "04000");
  EXPECT_EQ(ativa[2], "Ativado corretamente");
  const std::string csr = DecodificaBase64(ativa[5]);
  ASSERT_GT(csr.size(), 4u);
  EXPECT_EQ(static_cast<uint8_t>(csr[0]), 0x30);  // a DER SEQUENCE
  // Activated but not associated with a software house yet.
  EXPECT_EQ(sat.Vende("000010", "segredo-1")[1], "06003");
  // Association is the second precondition of a sale. Asserted, since the sales below would
  // otherwise stop at 06003.
  ASSERT_EQ(sat.Associa("segredo-1"), "13000");

  // The default code no longer opens anything once the activation has set another.
  EXPECT_EQ(sat.Vende("000004", "12345678")[1], "06001");
  EXPECT_EQ(sat.Vende("000005", "segredo-1")[1], "06000");
  status = sat.Campos("000006|ConsultarStatusOperacional|segredo-1");
  ASSERT_EQ(status.size(), 28u);
  // The dates of the certificate the device signs with.
  const ValidadeCertificado v = ValidadeCertificadoDispositivo();
  // The literals pin the dates of the built-in certificate, so replacing that certificate means
  // updating them. The status is then compared with the same values.
  EXPECT_EQ(v.emissao, "20270103");
  EXPECT_EQ(v.vencimento, "20570102");
  EXPECT_EQ(status[25], v.emissao);
  EXPECT_EQ(status[26], v.vencimento);
  // The same request was answered in full before activation. From then on the code is checked.
  EXPECT_EQ(sat.Campos("000007|ConsultarStatusOperacional|qualquer")[1],
            "10001");
  // A second activation is refused and must not replace the code, which the sale after it proves
  // by still passing with segredo-1.
  EXPECT_EQ(sat.Campos("000008|AtivarSAT|1|outro|08723218000186|35")[1],
            "04003");
  EXPECT_EQ(sat.Vende("000009", "segredo-1")[1], "06000");
}

TEST(Ativacao, IcpBrasilEsperaOCertificado) {
  SatDeTeste sat(NaoAtivado());
  // Option 2 leaves the device waiting: 04006 accepts the request, but sales stay at 06002 until a
  // certificate is delivered.
  EXPECT_EQ(sat.Campos("000001|AtivarSAT|2|segredo|08723218000186|41")[1],
            "04006");
  EXPECT_EQ(sat.Vende("000002", "segredo")[1], "06002");
  // A wrong code leaves the device waiting, so the right one can still deliver the certificate
  // afterwards.
  EXPECT_EQ(sat.Campos("000003|ComunicarCertificadoICPBRASIL|outro|" +
                       std::string(kCertificadoTeste))[1],
            "05001");
  EXPECT_EQ(sat.Campos("000004|ComunicarCertificadoICPBRASIL|segredo|" +
                       std::string(kCertificadoTeste))[1],
            "05000");
  ASSERT_EQ(sat.Associa("segredo"), "13000");
  const auto venda = sat.Vende("000005", "segredo");
  ASSERT_EQ(venda[1], "06000");
  // The state given at activation goes into the key.
  EXPECT_EQ(venda[8].substr(3, 2), "41");
}

// The certificate as bare Base64 or as a PEM file's text, kept and
// reported; the device signs on with its own. What is not a certificate's
// structure is refused.
TEST(Ativacao, CertificadoEmPemGuardadoMasNaoUsadoNaAssinatura) {
  std::string pem = "-----BEGIN CERTIFICATE-----\r\n";
  const std::string b64 = kCertificadoTeste;
  // PEM breaks its Base64 into lines of 64 characters. substr stops at the end of the string, so
  // the last line may be shorter.
  for (size_t i = 0; i < b64.size(); i += 64) pem += b64.substr(i, 64) + "\r\n";
  pem += "-----END CERTIFICATE-----\r\n";
  // An 8-byte SEQUENCE of three empty parts, and a BIT STRING with 9
  // unused bits in an otherwise whole certificate.
  const std::string vazio = "MAYwADAAAwA=";
  std::string der = satsim_teste::DecodificaBase64(b64);
  // ASN.1 allows 0 to 7 unused bits in a BIT STRING, so 9 breaks the structure while every length
  // stays right. The offset fits this test certificate alone: 70 signature bytes follow the byte,
  // and a certificate with a signature of another size would move it.
  der[der.size() - 71] = 9;  // the signature's unused-bits byte
  const std::string noveBits = satsim::CodificaBase64(der);
  // The last case opens a PEM block and never closes it, and is refused even though its Base64 is
  // whole.
  for (const auto& [texto, esperado] :
       {std::pair{pem, "05000"}, std::pair{b64, "05000"},
        std::pair{vazio, "05002"}, std::pair{noveBits, "05002"},
        std::pair{std::string("-----BEGIN CERTIFICATE-----\n") + b64,
                  "05002"}}) {
    // Each case needs a fresh device, since an activated one refuses to be activated again.
    SatDeTeste sat(NaoAtivado());
    ASSERT_EQ(sat.Campos("000001|AtivarSAT|2|segredo|08723218000186|35")[1],
              "04006");
    EXPECT_EQ(
        sat.Campos("000002|ComunicarCertificadoICPBRASIL|segredo|" + texto)[1],
        esperado)
        << texto;
    // The refused texts have no certificate to look up and stop here.
    if (std::string(esperado) != "05000") continue;
    // Both accepted forms end up as the same bare Base64: the PEM marker lines and the line breaks
    // are stripped before storing.
    EXPECT_EQ(sat.Dispositivo().Memoria().certificadoIcpBrasil, b64);
    ASSERT_EQ(sat.Associa("segredo"), "13000");
    const auto venda = sat.Vende("000003", "segredo");
    ASSERT_EQ(venda.size(), 12u);
    // Field 6 is the signed sale in Base64. It has to carry the device's own certificate, not the
    // one just delivered.
    EXPECT_NE(satsim_teste::DecodificaBase64(venda[6]).find(
                  "<X509Certificate>" +
                  satsim::CodificaBase64(
                      satsim::cripto::CertificadoDispositivoPadraoDer()) +
                  "</X509Certificate>"),
              std::string::npos);
  }
}

TEST(Bloqueio, BloqueadoRecusaVendaEMostraOEstado) {
  SatDeTeste sat;
  // Made before the block, so that the cancellation below names a real, recent sale and 07003 can
  // only come from the blocked state.
  const auto venda = sat.Vende("000001");
  EXPECT_EQ(sat.Campos("000002|BloquearSAT|12345678")[1], "16000");
  EXPECT_EQ(
      sat.Campos("000003|ConsultarStatusOperacional|12345678")[kEstadoOperacao],
      "2");
  EXPECT_EQ(sat.Vende("000004")[1], "06006");
  EXPECT_EQ(satsim_teste::Campos(sat.Envia(Cancela("000005", venda[8])))[1],
            "07003");
  // Blocking twice is an error of its own and leaves the device blocked, so the unblocking that
  // follows still succeeds.
  EXPECT_EQ(sat.Campos("000006|BloquearSAT|12345678")[1], "16002");
  EXPECT_EQ(sat.Campos("000007|DesbloquearSAT|12345678")[1], "17000");
  EXPECT_EQ(
      sat.Campos("000008|ConsultarStatusOperacional|12345678")[kEstadoOperacao],
      "0");
  EXPECT_EQ(sat.Vende("000009")[1], "06000");
}

TEST(TrocaDeCodigo, OpcoesUmEDois) {
  ConfiguracaoDispositivo c;
  c.codigoEmergencia = "emergencia";
  SatDeTeste sat(c);
  // A confirmation that differs changes nothing.
  EXPECT_EQ(
      sat.Campos("000001|TrocarCodigoDeAtivacaoSAT|12345678|1|novo|nova")[1],
      "18099");
  // The old code still sells, which shows that the mismatched pair was not stored.
  EXPECT_EQ(sat.Vende("000002")[1], "06000");
  EXPECT_EQ(
      sat.Campos("000003|TrocarCodigoDeAtivacaoSAT|12345678|1|novo|novo")[1],
      "18000");
  // The change takes effect at once: the old code fails on the very next sale.
  EXPECT_EQ(sat.Vende("000004")[1], "06001");
  EXPECT_EQ(sat.Vende("000005", "novo")[1], "06000");
  // Option 2 takes the emergency code, not the activation code.
  EXPECT_EQ(
      sat.Campos("000006|TrocarCodigoDeAtivacaoSAT|novo|2|outro|outro")[1],
      "18002");
  EXPECT_EQ(sat.Campos(
                "000007|TrocarCodigoDeAtivacaoSAT|emergencia|2|outro|outro")[1],
            "18000");
  // Option 2 replaced the activation code itself, so novo has stopped working and outro took its
  // place.
  EXPECT_EQ(sat.Campos("000008|ConsultarStatusOperacional|novo")[1], "10001");
  EXPECT_EQ(sat.Campos("000009|ConsultarStatusOperacional|outro")[1], "10000");
}

TEST(Cancelamento, DentroDoPrazoDevolveOCFeCanc) {
  SatDeTeste sat;
  const auto venda = sat.Vende("000001");
  ASSERT_EQ(venda.size(), 12u);
  // A wrong key leaves the sale for a later, right cancellation.
  const std::string outra = "CFe" + std::string(44, '1');
  EXPECT_EQ(satsim_teste::Campos(sat.Envia(Cancela("000002", outra)))[1],
            "07002");
  // 30 * 60 = 1800 seconds after the sale is still accepted; the next test goes one second further
  // and is refused.
  sat.Avanca(30 * 60);  // the last second of the deadline
  const std::string texto = sat.Envia(Cancela("000003", venda[8]));
  const auto f = satsim_teste::Campos(texto);
  ASSERT_EQ(f.size(), 12u) << texto;
  EXPECT_EQ(f[1], "07000");
  EXPECT_EQ(f[3],
            "Cupom cancelado com sucesso + conte\xfa"
            "do CF-e-SAT cancelado.");
  EXPECT_EQ(f[9], venda[9]);    // total
  EXPECT_EQ(f[10], venda[10]);  // buyer
  // Three letters of prefix and the 44 digits of the key.
  ASSERT_EQ(f[8].size(), 47u);
  const std::string chave = f[8].substr(3);
  EXPECT_TRUE(ChaveAcessoValida(chave));
  EXPECT_NE(f[8], venda[8]);
  // The fields before the number take 2 + 4 + 14 + 2 + 9 = 31 digits, so its six digits start at
  // offset 31, or 34 while the CFe prefix is still there.
  EXPECT_EQ(chave.substr(31, 6), "000002");  // the number after the sale's

  const std::string canc = DecodificaBase64(f[6]);
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test. The id is the new key and chCanc the key of the cancelled sale.
  EXPECT_EQ(canc.rfind("<CFeCanc><infCFe Id=\"" + f[8] + "\" chCanc=\"" +
                           venda[8] + "\"",
                       0),
            0u)
      << canc;
  // The cancelled sale's date and time directly under infCFe, the
  // cancellation's in ide.
  EXPECT_NE(canc.find("\"><dEmi>" + venda[7].substr(0, 8) + "</dEmi><hEmi>" +
                      venda[7].substr(8) + "</hEmi><ide>"),
            std::string::npos);
  // The clock moved between the two, so the dates in the XML cannot be mixed up unnoticed. Field 7
  // is eight characters of date followed by the time.
  EXPECT_NE(f[7], venda[7]);
  EXPECT_NE(canc.find("<dEmi>" + f[7].substr(0, 8) + "</dEmi><hEmi>" +
                      f[7].substr(8) + "</hEmi><cDV>"),
            std::string::npos);
  // The QR code signature in the XML must be the same one the reply carries in field 11.
  EXPECT_NE(canc.find("<signAC>SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO "
                      "SAT</signAC>"
                      "<assinaturaQRCODE>" +
                      f[11] + "</assinaturaQRCODE>"),
            std::string::npos);
  EXPECT_NE(canc.find("<emit><CNPJ>08723218000186</CNPJ>"), std::string::npos);
  EXPECT_NE(canc.find("<dest><CPF>12345678909</CPF></dest>"),
            std::string::npos);
  // The total is followed directly by infAdic, so no other total may come between them.
  EXPECT_NE(canc.find("<total><vCFe>20.67</vCFe></total><infAdic>"),
            std::string::npos);
  EXPECT_EQ(canc.substr(canc.size() - 10), "</CFeCanc>");
  // Asserted before the pointer-like access below, as there may be no cancellation to read.
  ASSERT_TRUE(sat.Dispositivo().UltimoCancelamento());
  EXPECT_EQ(sat.Dispositivo().UltimoCancelamento()->xml, canc);

  // Cancelled once only; the next sale takes the next number.
  EXPECT_EQ(satsim_teste::Campos(sat.Envia(Cancela("000004", venda[8])))[1],
            "07002");
  // The sale took number 1 and its cancellation number 2. The two refused attempts used none, so
  // this sale gets 3.
  EXPECT_EQ(sat.Vende("000005")[8].substr(34, 6), "000003");
}

TEST(Cancelamento, DepoisDeTrintaMinutosRecusado) {
  SatDeTeste sat;
  const auto venda = sat.Vende("000001");
  sat.Avanca(30 * 60 + 1);
  const auto f = satsim_teste::Campos(sat.Envia(Cancela("000002", venda[8])));
  // A refusal has 6 fields where a success has 12, so fields past the fifth must not be read here.
  ASSERT_EQ(f.size(), 6u);
  EXPECT_EQ(f[1], "07007");
  EXPECT_EQ(f[2], "1412");
  EXPECT_EQ(f[3], "Rejei\xe7\xe3o: cancelamento fora do prazo de 30 minutos");
  // Only the last sale can be cancelled: a newer one takes its place.
  const auto nova = sat.Vende("000003");
  // With a newer sale in place the old key no longer matches, and the answer turns from 07007 into
  // 07002. The new sale's own 30 minutes have just begun, so it can be cancelled.
  EXPECT_EQ(satsim_teste::Campos(sat.Envia(Cancela("000004", venda[8])))[1],
            "07002");
  EXPECT_EQ(satsim_teste::Campos(sat.Envia(Cancela("000005", nova[8])))[1],
            "07000");
}

TEST(Sessoes, CadaRespostaComoOHostAViu) {
  SatDeTeste sat;
  const std::string consulta = sat.Envia("000101|ConsultarSAT");
  const std::string status =
      sat.Envia("000102|ConsultarStatusOperacional|12345678");
  const std::string venda = sat.Envia(satsim_teste::PedidoVenda(
      "000103", "12345678", satsim_teste::VendaExemplo()));
  const std::string recusa = sat.Envia(satsim_teste::PedidoVenda(
      "000104", "errado", satsim_teste::VendaExemplo()));
  // Replies come back byte for byte, with their original session number rather than 000200, and a
  // refused sale is kept like an accepted one. The number matches without its leading zeros: 102
  // finds 000102.
  for (const auto& [numero, esperado] :
       {std::pair{"000101", consulta}, std::pair{"102", status},
        std::pair{"000103", venda}, std::pair{"000104", recusa}})
    EXPECT_EQ(sat.Envia(std::string("000200|ConsultarNumeroSessao|12345678|") +
                        numero),
              esperado)
        << numero;
  // A session number used again gives its latest reply.
  const std::string outra = sat.Envia("000101|ExtrairLogs|12345678");
  EXPECT_EQ(sat.Envia("000201|ConsultarNumeroSessao|12345678|000101"), outra);
}

TEST(Sessoes, GuardaAsUltimasCem) {
  SatDeTeste sat;
  // 101 requests against 100 kept replies push out exactly one, session 000001.
  for (int i = 1; i <= 101; ++i) {
    // The longest text is 6 digits, a bar and 12 letters, so 19 characters and the terminator fit
    // well within 32.
    char pedido[32];
    std::snprintf(pedido, sizeof pedido, "%06d|ConsultarSAT", i);
    sat.Envia(pedido);
  }
  EXPECT_EQ(sat.Campos("000500|ConsultarNumeroSessao|12345678|000001")[1],
            "11003");
  // Field 0 is the session looked up, not 000501. Finding 000002 also shows that the failed query
  // before it was not stored, since it would have pushed this one out.
  EXPECT_EQ(sat.Campos("000501|ConsultarNumeroSessao|12345678|000002")[0],
            "000002");
}

TEST(Sessoes, UltimaSessaoFiscalEhAVendaOuOCancelamento) {
  SatDeTeste sat;
  const std::string pedido = "000009|ConsultarUltimaSessaoFiscal|12345678";
  EXPECT_EQ(sat.Campos(pedido)[1], "19003");
  EXPECT_EQ(sat.Campos(pedido)[2], "N\xe3o existe sess\xe3o fiscal");
  const std::string venda = sat.Envia(satsim_teste::PedidoVenda(
      "000001", "12345678", satsim_teste::VendaExemplo()));
  // A plain query in between must not take the place of the last fiscal session.
  sat.Envia("000002|ConsultarSAT");
  EXPECT_EQ(sat.Envia(pedido), venda);
  // A sale stopped at the activation code is no fiscal session.
  sat.Vende("000003", "errado");
  EXPECT_EQ(sat.Envia(pedido), venda);
  const std::string cancelamento =
      sat.Envia(Cancela("000004", satsim_teste::Campos(venda)[8]));
  // The cancellation now replaces the sale as the answer to the same request.
  EXPECT_EQ(sat.Envia(pedido), cancelamento);
}

TEST(Eventos, UmaLinhaPorComandoSemOCodigo) {
  ConfiguracaoDispositivo c;
  // An unusual code, so that the exact comparison of the log below would show it if it were ever
  // written.
  c.codigoAtivacao = "segredo-xyz";
  SatDeTeste sat(c);
  sat.Envia("000001|ConsultarSAT");
  // More than a minute, so the two stamps differ and each line proves which time it took.
  sat.Avanca(61);
  sat.Envia("000002|ConsultarStatusOperacional|segredo-xyz");
  sat.Envia("000003|TrocarCodigoDeAtivacaoSAT|segredo-xyz|1|novo-abc|novo-abc");
  // The code was changed one command earlier, so the new one is needed. The log is read before
  // this command adds its own line, which is why session 000004 is not in it.
  const auto f = sat.Campos("000004|ExtrairLogs|novo-abc");
  ASSERT_EQ(f.size(), 6u);
  EXPECT_EQ(f[2],
            "Transfer\xea"
            "ncia completa");
  const std::string antes = Carimbo(kInstante);
  const std::string depois = Carimbo(kInstante + 61);
  // The start-up lines first; each line ends with a line feed alone.
  EXPECT_EQ(DecodificaBase64(f[5]),
            antes + "|SAT|info|SAT 900004019 ligado\n" + antes +
                "|SAT|info|software basico 01.00.00, leiaute 00.08\n" + antes +
                "|SAT|info|estado em operacao\n" + antes +
                "|SAT|info|sessao 000001 ConsultarSAT: 08000\n" + depois +
                "|SAT|info|sessao 000002 ConsultarStatusOperacional: 10000\n" +
                depois +
                "|SAT|info|sessao 000003 TrocarCodigoDeAtivacaoSAT: 18000\n");
}

// A refusal adds a line of its own, at level erro, with its message.
TEST(Eventos, LinhaDeErroPorRecusa) {
  SatDeTeste sat;
  sat.Vende("000001", "errado");
  // Inserts a name in front of the first <IE>, whose length is the 4 replaced. The example must
  // contain that tag, or replace would throw on a position of npos.
  const std::string venda = satsim_teste::VendaExemplo().replace(
      satsim_teste::VendaExemplo().find("<IE>"), 4, "<xNome>LOJA</xNome><IE>");
  sat.Envia(satsim_teste::PedidoVenda("000002", "12345678", venda));
  const auto& e = sat.Dispositivo().Memoria().eventos;
  ASSERT_GE(e.size(), 4u);
  const std::string t = Carimbo(kInstante);
  // Each refusal writes an info line and then an erro line, so the last four entries are the two
  // pairs in order. The info line of session 000002 is not checked.
  EXPECT_EQ(e[e.size() - 4],
            t + "|SAT|info|sessao 000001 EnviarDadosVenda: 06001");
  EXPECT_EQ(e[e.size() - 3],
            t + "|SAT|erro|sessao 000001 EnviarDadosVenda recusado: 06001 0000 "
                "Codigo de ativacao invalido.");
  // The log spells its messages without accents, unlike the Latin-1 text of the replies.
  EXPECT_EQ(e[e.size() - 1],
            t + "|SAT|erro|sessao 000002 EnviarDadosVenda recusado: 06010 1999 "
                "Rejeicao: campo preenchido pelo SAT: emit/xNome");
}

TEST(Eventos, LimitadoComOsMaisAntigosDescartados) {
  SatDeTeste sat;
  // Three start-up lines, kEventosGuardados + 5 queries and the status below make nine lines too
  // many, so the nine oldest go, the start-up ones among them.
  for (size_t i = 0; i < kEventosGuardados + 5; ++i)
    sat.Envia("000001|ConsultarSAT");
  sat.Envia("000002|ConsultarStatusOperacional|12345678");
  const auto& eventos = sat.Dispositivo().Memoria().eventos;
  ASSERT_EQ(eventos.size(), kEventosGuardados);
  EXPECT_EQ(eventos.front().find("ligado"), std::string::npos);
  // The newest line must survive the trimming, which works from the front.
  EXPECT_NE(eventos.back().find("|SAT|info|sessao 000002 "
                                "ConsultarStatusOperacional: 10000"),
            std::string::npos);
}

TEST(Rede, StatusMostraOQueFoiConfigurado) {
  SatDeTeste sat;
  ASSERT_EQ(sat.Campos("000001|ConfigurarInterfaceDeRede|12345678|" +
                       satsim_teste::RedeIpFixo())[1],
            "12000");
  auto f = sat.Campos("000002|ConsultarStatusOperacional|12345678");
  ASSERT_EQ(f.size(), 28u);
  // Fields 6 to 12 are the network block. Field 8 is compared with itself, so its value is left
  // open here.
  EXPECT_EQ(std::vector<std::string>(f.begin() + 6, f.begin() + 13),
            (std::vector<std::string>{"IPFIX", "10.0.0.5", f[8], "255.0.0.0",
                                      "10.0.0.1", "10.0.0.2", "10.0.0.3"}));
  // Refused settings change nothing; DHCP leaves the addresses to the device.
  sat.Envia(
      "000003|ConfigurarInterfaceDeRede|12345678|<config><tipoLan>IPFIX"
      "</tipoLan></config>");
  // The refused request asked for a fixed address without giving one. The earlier address is still
  // there, so nothing was stored by halves.
  EXPECT_EQ(sat.Campos("000004|ConsultarStatusOperacional|12345678")[7],
            "10.0.0.5");
  sat.Envia(
      "000005|ConfigurarInterfaceDeRede|12345678|<config><tipoLan>DHCP"
      "</tipoLan></config>");
  f = sat.Campos("000006|ConsultarStatusOperacional|12345678");
  EXPECT_EQ(f[6], "DHCP");
  EXPECT_EQ(f[7], "192.168.0.10");
}

TEST(Status, FalhasConfiguradas) {
  ConfiguracaoDispositivo c;
  c.numeroSerie = "123456789";
  c.status = ModoStatus::semSerie;
  SatDeTeste semSerie(c);
  const std::string texto =
      semSerie.Envia("000001|ConsultarStatusOperacional|12345678");
  // Fields 4 and 5 are empty although a serial number is configured, and the fields after them
  // keep their places.
  EXPECT_EQ(texto.rfind("000001|10000|Resposta com sucesso|0000|||DHCP|", 0),
            0u)
      << texto;

  c.status = ModoStatus::mudo;
  SatDeTeste mudo(c);
  // The device is called directly because the check is on the raw reply having no bytes at all.
  EXPECT_TRUE(mudo.Dispositivo()
                  .Responde(satsim_teste::ParaBytes(
                      "000001|ConsultarStatusOperacional|12345678"))
                  .empty());
  // Only the status goes unanswered.
  EXPECT_EQ(mudo.Campos("000002|ConsultarSAT")[1], "08000");

  c.status = ModoStatus::erro;
  // The request carries the right activation code, so 10001 can only come from this setting, which
  // is sent with a generic message.
  c.codigoStatus = "10001";
  SatDeTeste erro(c);
  EXPECT_EQ(erro.Envia("000003|ConsultarStatusOperacional|12345678"),
            "000003|10001|Erro desconhecido|0000|");
}

TEST(TesteFimAFim, CFeDeTesteForaDaNumeracaoDasVendas) {
  SatDeTeste sat;
  const auto f = sat.Campos("000001|TesteFimAFim|12345678|" +
                            satsim_teste::VendaExemplo());
  ASSERT_EQ(f.size(), 9u);
  EXPECT_EQ(f[2], "Emitido com sucesso");
  ASSERT_EQ(f[8].size(), 47u);
  // The number in field 7 is the one inside the test document's key, at offset 34 after the CFe
  // prefix.
  EXPECT_EQ(f[7], f[8].substr(34, 6));  // numDocFiscal
  const std::string cfe = DecodificaBase64(f[5]);
  EXPECT_NE(cfe.find("<infCFe Id=\"" + f[8] + "\""), std::string::npos);
  EXPECT_NE(cfe.find("<dEmi>" + f[6].substr(0, 8) + "</dEmi>"),
            std::string::npos);
  // The first real sale still gets number 1, so the test document did not use up a number.
  EXPECT_EQ(sat.Vende("000002")[8].substr(34, 6), "000001");
}

}  // namespace
}  // namespace satsim
