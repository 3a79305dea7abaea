#include "sim/documentos/cfe_cancelamento.h"

#include <optional>

#include "sim/documentos/arvore_xml.h"
#include "sim/documentos/assinatura_digital.h"
#include "sim/documentos/data_hora.h"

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
  const auto doc = LeXml(documento);
  if (!doc) return Recusa(Regra::xmlMalFormado);
  const NoXml& canc = doc->raiz;
  if (canc.nome != "CFeCanc") return Recusa(Regra::leiaute, "CFeCanc");
  const NoXml* inf = canc.Filho("infCFe");
  if (inf == nullptr) return Recusa(Regra::leiaute, "CFeCanc/infCFe");
  const std::string chaveVenda = "CFe" + venda.chave;
  const auto chCanc = inf->Atributo("chCanc");
  if (!chCanc) return Recusa(Regra::leiaute, "infCFe/chCanc");
  if (*chCanc != chaveVenda) return Recusa(Regra::chaveCancelada, "chCanc");
  const NoXml* ide = inf->Filho("ide");
  if (ide == nullptr) return Recusa(Regra::leiaute, "infCFe/ide");
  for (std::string_view n : {"CNPJ", "signAC", "numeroCaixa"})
    if (ide->Filho(n) == nullptr)
      return Recusa(Regra::leiaute, "ide/" + std::string(n));
  if (*ide->TextoFilho("CNPJ") != vinculo.cnpjSoftwareHouse)
    return Recusa(Regra::cnpjSoftwareHouse, "ide/CNPJ");
  if (*ide->TextoFilho("signAC") != vinculo.assinaturaAc)
    return Recusa(Regra::assinaturaAc, "ide/signAC");

  CFeAutorizado r;
  std::mt19937 local;
  std::mt19937& aleatorio = dados.aleatorio ? *dados.aleatorio : local;
  const CarimboEmissao carimbo =
      CarimbaEmissao(dados, venda.chave.substr(6, 14), aleatorio);
  const DataHora& quando = carimbo.quando;
  r.timeStamp = quando.timeStamp;
  r.total = venda.total;
  r.cpfCnpj = venda.cpfCnpj;
  r.chave = carimbo.chave;
  r.assinaturaQrCode = carimbo.assinaturaQrCode;

  const auto docVenda = LeXml(venda.xml);
  const NoXml* infVenda = docVenda ? docVenda->raiz.Filho("infCFe") : nullptr;

  NoXml novo = Elemento("infCFe");
  novo.atributos = {{"Id", "CFe" + r.chave},
                    {"chCanc", chaveVenda},
                    {"versao", kVersaoLayout}};
  novo.filhos.push_back(Folha("dEmi", quando.data));
  novo.filhos.push_back(Folha("hEmi", quando.hora));
  // ide: the device's fields with the sale's emission date and time, then
  // what the host sent (CNPJ, signAC, numeroCaixa) with the QR-code
  // signature.
  NoXml ideNovo = Elemento("ide");
  ideNovo.filhos = CamposIde(r.chave, venda.timeStamp.substr(0, 8),
                             venda.timeStamp.substr(8));
  ideNovo.filhos.push_back(*ide->Filho("CNPJ"));
  ideNovo.filhos.push_back(*ide->Filho("signAC"));
  ideNovo.filhos.push_back(Folha("assinaturaQRCODE", r.assinaturaQrCode));
  ideNovo.filhos.push_back(*ide->Filho("numeroCaixa"));
  novo.filhos.push_back(std::move(ideNovo));
  novo.filhos.push_back(EmitenteDaVenda(infVenda));
  const NoXml* dest = infVenda ? infVenda->Filho("dest") : nullptr;
  novo.filhos.push_back(dest ? *dest : Elemento("dest"));
  NoXml total = Elemento("total");
  total.filhos.push_back(Folha("vCFe", venda.total));
  novo.filhos.push_back(std::move(total));
  if (const NoXml* adic = inf->Filho("infAdic")) novo.filhos.push_back(*adic);

  NoXml raiz = Elemento("CFeCanc");
  raiz.atributos = canc.atributos;
  std::string abertura = EscreveXml(raiz);
  abertura.replace(abertura.size() - 2, 2, ">");
  r.xml = doc->prologo + abertura + EscreveXml(novo) +
          AssinaturaXml("CFe" + r.chave, aleatorio) + "</CFeCanc>";
  return r;
}

}  // namespace satsim
