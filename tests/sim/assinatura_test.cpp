// The signatures of the authorised documents, checked by the tools a host's
// own verification code stands for: xmlsec1 for the XML-DSig signature
// against the development CA, openssl for the QR code's; a document changed
// by one byte fails both.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "sat_teste.h"
#include "sim/cripto/material.h"
#include "sim/cripto/material_embutido.h"
#include "sim/documentos/assinatura_digital.h"
#include "sim/documentos/certificado_der.h"

namespace satsim {
namespace {

using satsim_teste::Campos;
using satsim_teste::DecodificaBase64;
using satsim_teste::DiretorioTemporario;
using satsim_teste::PedidoVenda;
using satsim_teste::SatDeTeste;

const std::string kCertificados = SATSIM_CERTIFICADOS;

void Grava(const std::string& caminho, const std::string& conteudo) {
  std::ofstream f(caminho, std::ios::binary);
  f << conteudo;
}

// Runs a command quietly; true when it exits 0.
bool Executa(const std::string& comando) {
  return std::system((comando + " >/dev/null 2>&1").c_str()) == 0;
}

class Assinatura : public testing::Test {
 protected:
  // xmlsec1 verifies the document against the development CA alone.
  bool XmlsecConfere(const std::string& xml) {
    const std::string arquivo = dir_.Caminho() + "/documento.xml";
    Grava(arquivo, xml);
    return Executa("xmlsec1 --verify --id-attr:Id infCFe --trusted-pem " +
                   kCertificados + "/ac.pem " + arquivo);
  }

  // openssl verifies the QR code's signature of `dados` by the device's
  // certificate's key.
  bool OpensslConfere(const std::string& dados,
                      const std::string& assinaturaBase64) {
    const std::string d = dir_.Caminho();
    Grava(d + "/dados", dados);
    Grava(d + "/assinatura", DecodificaBase64(assinaturaBase64));
    return Executa("openssl x509 -in " + kCertificados +
                   "/dispositivo.pem -pubkey -noout -out " + d +
                   "/publica.pem") &&
           Executa("openssl dgst -sha256 -verify " + d +
                   "/publica.pem -signature " + d + "/assinatura " + d +
                   "/dados");
  }

  // Both signatures of an authorised document; then a byte of its infCFe
  // changed and one of the QR code's data, each refused.
  void ConfereDocumento(const std::string& xml, const std::string& chave,
                        const std::string& dataHora, const std::string& vCFe,
                        const std::string& cpfCnpj,
                        const std::string& assinaturaQr) {
    EXPECT_TRUE(XmlsecConfere(xml)) << xml;
    const std::string dados = DadosQrCode(chave, dataHora, vCFe, cpfCnpj);
    EXPECT_TRUE(OpensslConfere(dados, assinaturaQr)) << dados;
    EXPECT_NE(xml.find("<assinaturaQRCODE>" + assinaturaQr), std::string::npos);

    std::string mudado = xml;
    const size_t p = mudado.find("<numeroCaixa>") + 13;
    mudado[p] = mudado[p] == '9' ? '8' : '9';
    EXPECT_FALSE(XmlsecConfere(mudado));
    std::string outros = dados;
    outros[0] = outros[0] == '9' ? '8' : '9';
    EXPECT_FALSE(OpensslConfere(outros, assinaturaQr));
  }

  DiretorioTemporario dir_;
};

TEST_F(Assinatura, VendaECancelamento) {
  SatDeTeste sat;
  const auto v = sat.Vende("000001");
  ASSERT_EQ(v.size(), 12u) << satsim_teste::Junta(v);
  const std::string cfe = DecodificaBase64(v[6]);
  ASSERT_EQ(cfe.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
  ConfereDocumento(cfe, v[8].substr(3), v[7], v[9], v[10], v[11]);

  sat.Avanca(60);
  const auto c =
      Campos(sat.Envia("000002|CancelarUltimaVenda|12345678|" + v[8] + "|" +
                       satsim_teste::CancelamentoExemplo(v[8])));
  ASSERT_EQ(c.size(), 12u) << satsim_teste::Junta(c);
  // The cancellation's QR code: its own key and time.
  ConfereDocumento(DecodificaBase64(c[6]), c[8].substr(3), c[7], c[9], c[10],
                   c[11]);
}

// Characters the canonical form writes otherwise than a document may: a
// character sent as a reference (written as itself), escaped ones, an attribute
// in single quotes, line ends and blanks between elements, comments.
TEST_F(Assinatura, TextosQueAFormaCanonicaReescreve) {
  std::string venda = satsim_teste::VendaExemplo();
  auto troca = [&](std::string_view de, std::string_view para) {
    const size_t p = venda.find(de);
    ASSERT_NE(p, std::string::npos) << de;
    venda.replace(p, de.size(), para);
  };
  troca("<xProd>Caf\xc3\xa9</xProd>",
        "<xProd>Caf\xc3\xa9 &#x20AC; &amp; &lt;&gt; \"x\" 'y' &#65;</xProd>");
  troca("nItem=\"2\"", "nItem='2'");
  troca("<total>", "\r\n<!-- total -->\n  <total>");
  SatDeTeste sat;
  const auto v = Campos(sat.Envia(PedidoVenda("000001", "12345678", venda)));
  ASSERT_EQ(v.size(), 12u) << satsim_teste::Junta(v);
  const std::string cfe = DecodificaBase64(v[6]);
  EXPECT_NE(cfe.find("<xProd>Caf\xc3\xa9 \xe2\x82\xac &amp; &lt;&gt; \"x\" "
                     "'y' A</xProd>"),
            std::string::npos);
  ConfereDocumento(cfe, v[8].substr(3), v[7], v[9], v[10], v[11]);
}

TEST_F(Assinatura, TesteFimAFim) {
  SatDeTeste sat;
  const auto f = Campos(sat.Envia("000001|TesteFimAFim|12345678|" +
                                  satsim_teste::VendaExemplo()));
  ASSERT_EQ(f.size(), 9u) << satsim_teste::Junta(f);
  EXPECT_TRUE(XmlsecConfere(DecodificaBase64(f[5])));
}

std::string LeTudo(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The certificate the documents carry is a development SAT's: the serial in
// the subject's serialNumber, CN "<razão social>:<CNPJ>", the CNPJ in the
// ICP-Brasil otherName 2.16.76.1.3.3 of subjectAltName, keyUsage for
// signing and key encipherment, issued by the development CA.
TEST_F(Assinatura, CertificadoDeUmSatDeDesenvolvimento) {
  SatDeTeste sat;
  const auto v = sat.Vende("000001");
  ASSERT_EQ(v.size(), 12u);
  const std::string cfe = DecodificaBase64(v[6]);
  const size_t de = cfe.find("<X509Certificate>") + 17;
  const std::string der =
      DecodificaBase64(cfe.substr(de, cfe.find("</X509Certificate>") - de));
  EXPECT_EQ(der, std::string(cripto::kCertificadoDispositivoEmbutido.begin(),
                             cripto::kCertificadoDispositivoEmbutido.end()));
  // otherName { 2.16.76.1.3.3, [0] OCTET STRING "08723218000186" }
  EXPECT_NE(der.find("\x06\x05\x60\x4c\x01\x03\x03\xa0\x10\x04\x0e"
                     "08723218000186"),
            std::string::npos);
  const std::string d = dir_.Caminho();
  Grava(d + "/cert.der", der);
  ASSERT_TRUE(Executa("openssl x509 -inform DER -in " + d +
                      "/cert.der -noout -subject -nameopt RFC2253 -ext "
                      "keyUsage -out " +
                      d + "/texto"));
  ASSERT_TRUE(Executa("openssl x509 -inform DER -in " + d + "/cert.der -out " +
                      d + "/cert.pem"));
  const std::string texto = LeTudo(d + "/texto");
  EXPECT_NE(texto.find("subject=serialNumber=900004019,CN=EMITENTE DE "
                       "DESENVOLVIMENTO DO SAT LTDA:08723218000186,OU=Somente "
                       "para o simulador,OU=AC SAT de desenvolvimento do "
                       "satsim,O=satqelmo,C=BR"),
            std::string::npos)
      << texto;
  EXPECT_NE(texto.find("Digital Signature, Non Repudiation, Key Encipherment"),
            std::string::npos)
      << texto;
  EXPECT_TRUE(Executa("openssl verify -CAfile " + kCertificados + "/ac.pem " +
                      d + "/cert.pem"));
}

// Another key and certificate, as satsim's --chave-privada and
// --certificado give them (a PKCS#8 key here): the documents are signed
// with them and verify against that certificate, not the development CA.
TEST_F(Assinatura, OutraChaveEOutroCertificado) {
  const std::string d = dir_.Caminho();
  ASSERT_TRUE(
      Executa("openssl req -x509 -newkey rsa:2048 -nodes -days 2 "
              "-subj /CN=outro -keyout " +
              d + "/chave.pem -out " + d + "/cert.pem"));
  const auto chave = ChavePkcs1DoPem(LeTudo(d + "/chave.pem"));
  const auto cert = DerDoCertificadoTexto(LeTudo(d + "/cert.pem"));
  ASSERT_TRUE(chave && cert);
  EXPECT_TRUE(ChaveDoCertificado(*chave, *cert));
  EXPECT_FALSE(
      ChaveDoCertificado(*chave, cripto::CertificadoDispositivoPadraoDer()));
  cripto::SubstituiMaterial(*chave, *cert);
  SatDeTeste sat;
  const auto v = sat.Vende("000001");
  cripto::SubstituiMaterial(cripto::kChaveDispositivoEmbutida,
                            cripto::kCertificadoDispositivoEmbutido);
  ASSERT_EQ(v.size(), 12u);
  const std::string cfe = DecodificaBase64(v[6]);
  EXPECT_FALSE(XmlsecConfere(cfe));
  Grava(d + "/documento.xml", cfe);
  EXPECT_TRUE(Executa("xmlsec1 --verify --id-attr:Id infCFe --trusted-pem " +
                      d + "/cert.pem " + d + "/documento.xml"));
}

}  // namespace
}  // namespace satsim
