/*
 * Builds the XML signature element for an infCFe and the signed text for a QR code. AssinaInfCFe
 * digests the canonical element, places the digest in SignedInfo, signs the canonical SignedInfo
 * and wraps both with the device certificate. The QR code takes two steps: DadosQrCode joins the
 * fields and AssinaQrCode signs the result. Both signing functions return none when the RSA
 * signature comes back empty.
 */
#include "sim/documentos/assinatura_digital.h"

#include <cstdint>
#include <span>

#include "sim/cripto/cripto.h"
#include "sim/linha/base64.h"

namespace satsim {

namespace {

constexpr char kEspacoDsig[] = "http://www.w3.org/2000/09/xmldsig#";
constexpr char kC14n[] = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";

// A view without a copy, so the text must outlive the use of the span.
std::span<const uint8_t> Bytes(std::string_view t) {
  return {reinterpret_cast<const uint8_t*>(t.data()), t.size()};
}

NoXml ComAlgoritmo(std::string nome, std::string algoritmo) {
  NoXml n;
  n.nome = std::move(nome);
  n.atributos.emplace_back("Algorithm", std::move(algoritmo));
  return n;
}

NoXml Pai(std::string nome, std::vector<NoXml> filhos) {
  NoXml n;
  n.nome = std::move(nome);
  n.filhos = std::move(filhos);
  return n;
}

}  // namespace

std::optional<NoXml> AssinaInfCFe(const NoXml& infCFe) {
  const std::string canonico = EscreveCanonico(infCFe);
  const auto resumo = cripto::Sha256(Bytes(canonico));
  NoXml referencia = Pai(
      "Reference",
      {Pai("Transforms", {ComAlgoritmo("Transform", std::string(kEspacoDsig) +
                                                        "enveloped-signature"),
                          ComAlgoritmo("Transform", kC14n)}),
       ComAlgoritmo("DigestMethod", "http://www.w3.org/2001/04/xmlenc#sha256"),
       Folha("DigestValue", CodificaBase64(resumo))});
  // The reference points at the signed element by its Id, so infCFe must carry one; without it the
  // URI is just "#".
  referencia.atributos.emplace_back("URI",
                                    "#" + infCFe.Atributo("Id").value_or(""));
  // Escreve keeps the order of children, and the XML signature schema fixes this one:
  // canonicalization, signature method, reference.
  NoXml assinado =
      Pai("SignedInfo",
          {ComAlgoritmo("CanonicalizationMethod", kC14n),
           ComAlgoritmo("SignatureMethod",
                        "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256"),
           std::move(referencia)});
  // SignedInfo's canonical form carries the namespace it has in scope.
  NoXml comEspaco = assinado;
  // Only the copy being signed gets xmlns. The SignedInfo that is written out inherits it from
  // Signature, and a verifier's canonical form of it shows the same declaration.
  comEspaco.atributos.emplace_back("xmlns", kEspacoDsig);
  // The temporary canonical string lives until this whole statement ends, so the span stays valid
  // during signing.
  const std::vector<uint8_t> valor =
      cripto::AssinaRsaSha256(Bytes(EscreveCanonico(comEspaco)));
  if (valor.empty()) return std::nullopt;
  NoXml assinatura = Pai(
      "Signature",
      {std::move(assinado), Folha("SignatureValue", CodificaBase64(valor)),
       Pai("KeyInfo",
           {Pai("X509Data",
                {Folha(
                    "X509Certificate",
                    CodificaBase64(cripto::CertificadoDispositivoDer()))})})});
  assinatura.atributos.emplace_back("xmlns", kEspacoDsig);
  return assinatura;
}

std::string DadosQrCode(std::string_view chave, std::string_view timeStamp,
                        std::string_view vCFe, std::string_view cpfCnpj) {
  // An empty cpfCnpj still leaves its separator, as in "A|B|1.00|", so the text has three bars as
  // long as the fields hold none.
  std::string d(chave);
  d.append("|").append(timeStamp).append("|").append(vCFe).append("|");
  d.append(cpfCnpj);
  return d;
}

// The signature covers these exact bytes, so the caller must pass the DadosQrCode text unchanged.
std::optional<std::string> AssinaQrCode(std::string_view dados) {
  const std::vector<uint8_t> a = cripto::AssinaRsaSha256(Bytes(dados));
  if (a.empty()) return std::nullopt;
  return CodificaBase64(a);
}

}  // namespace satsim
