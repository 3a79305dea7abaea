// Through the library, against satsim: a sale carrying what a device
// refuses gets the device's answer; Pix and the host's vBC go through; the
// CFeCanc carries its dates in their places; every authorised document
// verifies with xmlsec1 against the development CA, its QR signature with
// openssl, and a changed byte fails both.
#include <cstdlib>
#include <fstream>

#include "ambiente.h"
#include "cancelamento_exemplo.h"
#include "venda_exemplo.h"

namespace {

constexpr char kCodigo[] = "12345678";
const std::string kCertificados = SATSIM_CERTIFICADOS;

// Replaces only the first match of `de`. When `de` is absent the test is marked failed but goes on
// with the XML unchanged, so a sample sale that no longer has the expected text shows up here.
std::string Troca(std::string xml, const std::string& de,
                  const std::string& para) {
  const size_t p = xml.find(de);
  EXPECT_NE(p, std::string::npos) << de;
  if (p != std::string::npos) xml.replace(p, de.size(), para);
  return xml;
}

// Runs the command through the shell with its output discarded. Only exit status 0 counts as true,
// so a tool that is not installed gives false just as a failed verification does.
bool Executa(const std::string& comando) {
  return std::system((comando + " >/dev/null 2>&1").c_str()) == 0;
}

class LeiauteAssinaturaTeste : public Ambiente {
 protected:
  // The temporary stream is closed at the end of the statement, so the whole file is on disk
  // before a tool started afterwards reads it.
  void Grava(const std::string& nome, const std::string& conteudo) {
    std::ofstream(diretorio_ + "/" + nome, std::ios::binary) << conteudo;
  }

  bool DocumentoConfere(const std::string& xml) {
    Grava("doc.xml", xml);
    // xmlsec1 has no DTD to tell it which attribute is an ID; `--id-attr` names it, so that the
    // signature's reference to infCFe can be resolved.
    return Executa("xmlsec1 --verify --id-attr:Id infCFe --trusted-pem " +
                   kCertificados + "/ac.pem " + diretorio_ + "/doc.xml");
  }

  // The QR code's data (key, date and time, total, buyer) against the
  // reply's signature, by the device's certificate.
  bool QrConfere(const std::vector<std::string>& f, bool muda = false) {
    // The key goes in without the three characters that precede its digits in f[8].
    std::string dados = f[8].substr(3) + "|" + f[7] + "|" + f[9] + "|" + f[10];
    // Swaps the first digit for a different one of the same length, while the signature in f[11]
    // stays as the device gave it.
    if (muda) dados[0] = dados[0] == '9' ? '8' : '9';
    Grava("qr.txt", dados);
    Grava("qr.b64", f[11] + "\n");
    const std::string d = diretorio_;
    // Each step reads a file written earlier, and `&&` stops at the first failure.
    return Executa("openssl x509 -in " + kCertificados +
                   "/dispositivo.pem -pubkey -noout -out " + d + "/pub.pem") &&
           Executa("openssl base64 -d -A -in " + d + "/qr.b64 -out " + d +
                   "/qr.bin") &&
           Executa("openssl dgst -sha256 -verify " + d +
                   "/pub.pem -signature " + d + "/qr.bin " + d + "/qr.txt");
  }

  // The intact document and QR data are checked first: their success shows that the tools and
  // certificates work, so the later refusals come from the changed byte.
  void ConfereAssinaturas(const std::vector<std::string>& f,
                          const std::string& xml) {
    EXPECT_TRUE(DocumentoConfere(xml));
    EXPECT_TRUE(QrConfere(f));
    std::string mudado = xml;
    // 13 is the length of `<numeroCaixa>`, so `p` lands on the first character of its value.
    const size_t p = mudado.find("<numeroCaixa>") + 13;
    mudado[p] = mudado[p] == '9' ? '8' : '9';
    EXPECT_FALSE(DocumentoConfere(mudado));
    EXPECT_FALSE(QrConfere(f, true));
  }
};

TEST_F(LeiauteAssinaturaTeste, RecusasDoLeiauteComoUmDispositivo) {
  Inicia("COM3");
  lib_.AbreSerialSAT(3, 0, 0, 0, 0);
  const std::string v = VendaExemplo(1);
  const struct {
    std::string venda, rejeicao, elemento;
  } casos[] = {
      {Troca(v, "<IE>", "<xNome>LOJA</xNome><IE>"), "1999", "emit/xNome"},
      {Troca(v, "<dest/>", "<dest/><foo/>"), "1999", "infCFe/foo"},
      {Troca(v, "versaoDadosEnt=\"0.07\"", "versaoDadosEnt=\"9.99\""), "1999",
       "infCFe/@versaoDadosEnt"},
      {Troca(v, "<NCM>19052090</NCM>", "<NCM>123</NCM>"), "1240",
       "det[1]/prod/NCM"},
      {Troca(v, "<dest/>", "<dest><CPF>12345678900</CPF></dest>"), "1999",
       "dest/CPF"},
  };
  int sessao = 1;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.elemento);
    const auto f = CamposResposta(
        lib_.EnviarDadosVenda(sessao++, kCodigo, c.venda.c_str()));
    // A refusal has 6 fields, an authorisation 12. The assertion guards the indexing below and
    // ends the whole test, leaving later cases unrun.
    ASSERT_EQ(f.size(), 6u);
    EXPECT_EQ(f[1], "06010");
    EXPECT_EQ(f[2], c.rejeicao);
    // Only the end of the message is compared: for `det[1]/prod/NCM`, its last 15 characters.
    EXPECT_EQ(f[3].substr(f[3].size() - c.elemento.size()), c.elemento);
  }
}

TEST_F(LeiauteAssinaturaTeste, PixVbcDoHostDatasEAssinaturas) {
  Inicia("COM3");
  lib_.AbreSerialSAT(3, 0, 0, 0, 0);
  std::string venda = Troca(VendaExemplo(1), "<cMP>01</cMP>", "<cMP>17</cMP>");
  venda = Troca(venda, "<PIS><PISSN><CST>49</CST></PISSN></PIS>",
                "<PIS><PISAliq><CST>01</CST><vBC>5.00</vBC><pPIS>0.0165</pPIS>"
                "</PISAliq></PIS>");
  const auto f =
      CamposResposta(lib_.EnviarDadosVenda(1, kCodigo, venda.c_str()));
  ASSERT_EQ(f.size(), 12u);
  ASSERT_EQ(f[1], "06000");
  const std::string cfe = lib_.Base64ToAscii();
  // 5.00 × 0.0165 = 0.0825, which appears as 0.08.
  EXPECT_NE(cfe.find("<vBC>5.00</vBC><pPIS>0.0165</pPIS><vPIS>0.08</vPIS>"),
            std::string::npos);
  EXPECT_NE(cfe.find("<cMP>17</cMP>"), std::string::npos);
  ConfereAssinaturas(f, cfe);

  const std::string documento = CancelamentoExemplo(f[8]);
  const auto c = CamposResposta(
      lib_.CancelarUltimaVenda(2, kCodigo, f[8].c_str(), documento.c_str()));
  ASSERT_EQ(c.size(), 12u);
  ASSERT_EQ(c[1], "07000");
  // The call takes no argument and now yields the cancellation, so the sale's document had to be
  // fetched before cancelling.
  const std::string canc = lib_.Base64ToAscii();
  // The sale's date and time under infCFe, the cancellation's in ide.
  EXPECT_NE(canc.find("\"><dEmi>" + f[7].substr(0, 8) + "</dEmi><hEmi>" +
                      f[7].substr(8) + "</hEmi><ide>"),
            std::string::npos);
  // The `<cDV>` that follows tells this pair from the sale's, which is followed by `<ide>`.
  EXPECT_NE(canc.find("<dEmi>" + c[7].substr(0, 8) + "</dEmi><hEmi>" +
                      c[7].substr(8) + "</hEmi><cDV>"),
            std::string::npos);
  ConfereAssinaturas(c, canc);
}

}  // namespace
