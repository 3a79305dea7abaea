/*
 * Checks a cancellation request against the sale it names and builds the signed cancellation CF-e.
 * The request supplies the software house's fields, numeroCaixa and infAdic; the stored sale
 * supplies the total, the buyer and, from its XML, emit and dest. The key and the emission time
 * are new. Stamping, the head of ide and signing are shared with the sale's authorisation, so a
 * change there affects both documents.
 */
#include "sim/documentos/cfe_cancelamento.h"

#include <optional>

#include "sim/documentos/arvore_xml.h"
#include "sim/documentos/data_hora.h"
#include "sim/documentos/leiaute_entrada.h"

namespace satsim {

namespace {

constexpr char kVersaoLayout[] = "0.08";

NoXml Elemento(std::string nome) {
  NoXml n;
  n.nome = std::move(nome);
  return n;
}

RecusaDocumento Recusa(Regra r, std::string elemento = {}) {
  return RecusaDocumento{r, std::move(elemento)};
}

// The sale's emitter as a cancellation carries it: CNPJ, xNome, xFant,
// enderEmit, IE, IM.
NoXml EmitenteDaVenda(const NoXml* infVenda) {
  // With no sale tree or no emit in it the result is an empty emit, not a refusal; fields the sale
  // lacks are skipped.
  NoXml e = Elemento("emit");
  const NoXml* emit = infVenda ? infVenda->Filho("emit") : nullptr;
  if (emit == nullptr) return e;
  for (std::string_view n : {"CNPJ", "xNome", "xFant", "enderEmit", "IE", "IM"})
    if (const NoXml* f = emit->Filho(n)) e.filhos.push_back(*f);
  return e;
}

}  // namespace

Autorizacao AutorizaCancelamento(std::string_view documento,
                                 const VendaAutorizada& venda,
                                 const DadosCancelamento& dados,
                                 const Vinculo& vinculo) {
  if (auto r = ConfereUtf8(documento)) return *r;
  const auto doc = LeXml(documento);
  if (!doc) return Recusa(Regra::xmlMalFormado);
  if (auto r = ConfereLeiauteCancelamento(doc->raiz)) return *r;
  const NoXml& inf = *doc->raiz.Filho("infCFe");
  const std::string chaveVenda = "CFe" + venda.chave;
  // chCanc carries the prefix "CFe" before the 44 digits, so the stored key gets it before the
  // comparison.
  if (*inf.Atributo("chCanc") != chaveVenda)
    return Recusa(Regra::chaveCancelada, "chCanc");
  const NoXml& ide = *inf.Filho("ide");
  if (*ide.TextoFilho("CNPJ") != vinculo.cnpjSoftwareHouse)
    return Recusa(Regra::cnpjSoftwareHouse, "ide/CNPJ");
  if (*ide.TextoFilho("signAC") != vinculo.assinaturaAc)
    return Recusa(Regra::assinaturaAc, "ide/signAC");

  CFeAutorizado r;
  // The 14 characters from position 6 of the sale's key are the issuer's CNPJ, so both keys name
  // the same issuer.
  const CarimboEmissao carimbo =
      CarimbaEmissao(dados, venda.chave.substr(6, 14));
  const DataHora& quando = carimbo.quando;
  r.timeStamp = quando.timeStamp;
  // Taken over as stored text; nothing is recomputed for a cancellation.
  r.total = venda.total;
  r.cpfCnpj = venda.cpfCnpj;
  r.chave = carimbo.chave;

  // infVenda points into docVenda, which must stay alive until emit and dest are copied. A sale
  // that cannot be read leaves it null.
  const auto docVenda = LeXml(venda.xml);
  const NoXml* infVenda = docVenda ? docVenda->raiz.Filho("infCFe") : nullptr;

  NoXml novo = Elemento("infCFe");
  novo.atributos = {{"Id", "CFe" + r.chave},
                    {"chCanc", chaveVenda},
                    {"versao", kVersaoLayout}};
  // Directly under infCFe, the cancelled sale's date and time; in ide, the
  // cancellation's, which its receipt and QR code show.
  const std::string dataVenda = venda.timeStamp.substr(0, 8);
  // substr(8) would throw on a text shorter than 8 characters. 20240131154500 splits into 20240131
  // and 154500.
  const std::string horaVenda =
      venda.timeStamp.size() > 8 ? venda.timeStamp.substr(8) : std::string();
  novo.filhos.push_back(Folha("dEmi", dataVenda));
  novo.filhos.push_back(Folha("hEmi", horaVenda));
  NoXml ideNovo = Elemento("ide");
  ideNovo.filhos = CamposIde(r.chave, quando.data, quando.hora);
  ideNovo.filhos.push_back(*ide.Filho("CNPJ"));
  ideNovo.filhos.push_back(*ide.Filho("signAC"));
  ideNovo.filhos.push_back(Folha("assinaturaQRCODE", ""));
  ideNovo.filhos.push_back(*ide.Filho("numeroCaixa"));
  novo.filhos.push_back(std::move(ideNovo));
  novo.filhos.push_back(EmitenteDaVenda(infVenda));
  const NoXml* dest = infVenda ? infVenda->Filho("dest") : nullptr;
  // An empty dest stands in when the sale's tree has none.
  novo.filhos.push_back(dest ? *dest : Elemento("dest"));
  NoXml total = Elemento("total");
  total.filhos.push_back(Folha("vCFe", venda.total));
  novo.filhos.push_back(std::move(total));
  if (const NoXml* adic = inf.Filho("infAdic")) novo.filhos.push_back(*adic);

  // The prologue and the root's name come from the request, not from the sale.
  if (!AssinaDocumento(*doc, std::move(novo), r.timeStamp, &r))
    return FalhaAssinatura();
  return r;
}

}  // namespace satsim
