/*
 * Checks a sale document and rebuilds it as a signed CF-e, or answers with the refusal that
 * stopped it. AutorizaCFe reads the text into a tree, compares it with the activation and
 * association data, computes the items in integer cents and spreads the subtotal discount or
 * surcharge; the taxes come after that, because their base is the value left by the spread. The
 * helpers copy the host's elements and set the computed ones among them. Signing comes last, since
 * the signatures cover the finished content. The items point into the tree read from the request,
 * so that tree must outlive them.
 */
#include "sim/documentos/cfe_autorizado.h"

#include <algorithm>
#include <array>
#include <optional>

#include "sim/documentos/assinatura_digital.h"
#include "sim/documentos/chave_acesso.h"
#include "sim/documentos/leiaute_entrada.h"
#include "sim/documentos/numeros_cfe.h"

namespace satsim {

namespace {

constexpr char kVersaoLayout[] = "0.08";
constexpr char kVersaoSoftware[] = "010000";
// The accented letters are single ISO-8859-1 bytes, unlike the UTF-8 of the CF-e itself.
constexpr char kMotivoAssinatura[] =
    "Rejei\xe7\xe3o: falha na assinatura do SAT";

RecusaDocumento Recusa(Regra r, std::string elemento = {}) {
  return RecusaDocumento{r, std::move(elemento)};
}

// A value the device computes, past the layout's 13 integer digits.
RecusaDocumento Estouro(std::string elemento) {
  return RecusaDocumento{Regra::formatoNumero, std::move(elemento)};
}

// Used on running sums as well as single values: testing after each addition stops a sum just past
// the limit, long before int64_t could overflow.
bool Cabe(int64_t v) { return v >= 0 && v <= kMaiorValorCentavos; }

// The number of a child the layout check has already read, scaled by
// 10^escala; 0 when it is absent.
int64_t Valor(const NoXml& no, std::string_view nome, int escala) {
  // A text that cannot be read also counts as 0, so the layout check must have run first. With
  // escala 2, "12.50" gives 1250.
  const NoXml* f = no.Filho(nome);
  if (f == nullptr) return 0;
  return LeNumeroLeiaute(f->texto, 16, 0, escala, escala).value_or(0);
}

NoXml Elemento(std::string nome) {
  NoXml n;
  n.nome = std::move(nome);
  return n;
}

std::string Centavos(int64_t v) { return FormataFixo(v, 2); }

// The values one item's taxes add to the totals, in cents.
struct Tributos {
  int64_t vICMS = 0;
  int64_t vPIS = 0;
  int64_t vCOFINS = 0;
  int64_t vPISST = 0;
  int64_t vCOFINSST = 0;
  int64_t vBCISSQN = 0;
  int64_t vISSQN = 0;
};

// A PIS or COFINS group (or its ST group) with its value after the host's
// fields: a percentage of the host's vBC, or qBCProd x vAliqProd.
NoXml GrupoPisCofins(const NoXml& grupo, std::string_view tributo,
                     int64_t* valor) {
  NoXml saida = grupo;
  const std::string taxa = "p" + std::string(tributo);
  *valor = 0;
  // vBC counts cents and the rate ten-thousandths, so dividing by 10^4 leaves cents: 100.00 at
  // 0.0165 is 10000 x 165 / 10000 = 165, or 1.65. By quantity both factors have four decimals, and
  // 10^6 brings 10^8 down to cents: 10.0000 x 0.5000 is 100000 x 5000 / 1000000 = 500, or 5.00.
  if (grupo.Filho("vBC") != nullptr)
    *valor =
        MultiplicaDivide(Valor(grupo, "vBC", 2), Valor(grupo, taxa, 4), 10000);
  else if (grupo.Filho("qBCProd") != nullptr)
    *valor = MultiplicaDivide(Valor(grupo, "qBCProd", 4),
                              Valor(grupo, "vAliqProd", 4), 1'000'000);
  else
    return saida;  // NT and SN carry no value
  saida.filhos.push_back(Folha("v" + std::string(tributo), Centavos(*valor)));
  return saida;
}

// imposto with the computed values; `base` is the item's value after the
// apportioned subtotal discount or surcharge.
NoXml Imposto(const NoXml& imposto, int64_t base, Tributos* t, bool* servico) {
  NoXml saida = Elemento("imposto");
  *servico = imposto.Filho("ISSQN") != nullptr;
  for (const NoXml& f : imposto.filhos) {
    if (f.nome == "vItem12741") {
      saida.filhos.push_back(f);
    } else if (f.nome == "ICMS") {
      NoXml icms = f;
      // g refers into the copy, so the host's tree stays as it was. The index needs a group inside
      // ICMS, which the layout check must have ensured.
      NoXml& g = icms.filhos[0];
      // pICMS is read as a percentage with two decimals, unlike the PIS and COFINS rates: a base
      // of 100.00 at 18.00 is 10000 x 1800 / 10000 = 1800, or 18.00. A group without pICMS is
      // copied unchanged and leaves vICMS at 0.
      if (g.Filho("pICMS") != nullptr) {
        t->vICMS = MultiplicaDivide(base, Valor(g, "pICMS", 2), 10000);
        g.filhos.push_back(Folha("vICMS", Centavos(t->vICMS)));
      }
      saida.filhos.push_back(std::move(icms));
    } else if (f.nome == "PIS" || f.nome == "COFINS") {
      NoXml n = Elemento(f.nome);
      // Here the group sits one level down, inside PIS or COFINS; PISST and COFINSST hold the
      // fields directly and are passed whole.
      n.filhos.push_back(GrupoPisCofins(
          f.filhos[0], f.nome, f.nome == "PIS" ? &t->vPIS : &t->vCOFINS));
      saida.filhos.push_back(std::move(n));
    } else if (f.nome == "PISST" || f.nome == "COFINSST") {
      // Inside the ST group the rate and value keep the plain names, such as pPIS and vPIS; only
      // the total they feed is different.
      const bool pis = f.nome == "PISST";
      saida.filhos.push_back(GrupoPisCofins(f, pis ? "PIS" : "COFINS",
                                            pis ? &t->vPISST : &t->vCOFINSST));
    } else if (f.nome == "ISSQN") {
      const int64_t deducao = Valor(f, "vDeducISSQN", 2);
      // A deduction above the item's value gives a base of zero, not a negative one. For 100.00
      // with a deduction of 20.00 and a vAliq of 5.00, the tax is 8000 x 500 / 10000 = 400, or
      // 4.00.
      t->vBCISSQN = std::max<int64_t>(base - deducao, 0);
      t->vISSQN = MultiplicaDivide(t->vBCISSQN, Valor(f, "vAliq", 2), 10000);
      NoXml n = Elemento("ISSQN");
      // vBC and vISSQN stand between the host's fields, so the element is built anew in order and
      // the host's other fields follow.
      n.filhos.push_back(*f.Filho("vDeducISSQN"));
      n.filhos.push_back(Folha("vBC", Centavos(t->vBCISSQN)));
      n.filhos.push_back(*f.Filho("vAliq"));
      n.filhos.push_back(Folha("vISSQN", Centavos(t->vISSQN)));
      for (const NoXml& c : f.filhos)
        if (c.nome != "vDeducISSQN" && c.nome != "vAliq") n.filhos.push_back(c);
      saida.filhos.push_back(std::move(n));
    }
  }
  return saida;
}

struct Item {
  // Points into the document's tree and does not own the element.
  const NoXml* det = nullptr;
  // Counted from 1, as in det[1], to name the element in a refusal.
  std::string caminho;
  int64_t vProd = 0, vDesc = 0, vOutro = 0, vItem = 0;
  // Both stay 0 when the sale has no subtotal discount or surcharge.
  int64_t vRatDesc = 0, vRatAcr = 0;
};

// prod's fields in the layout's order, the device's among the host's:
// vProd after vUnCom, vItem, vRatDesc and vRatAcr after vOutro, then the
// obsFiscoDet the host sent.
NoXml Produto(const NoXml& prod, const Item& it, bool rateiaDesconto,
              bool rateiaAcrescimo) {
  NoXml p = Elemento("prod");
  // Makes poeItem run once: before the first obsFiscoDet, or after the loop when there is none.
  bool itemPosto = false;
  auto poeItem = [&] {
    p.filhos.push_back(Folha("vItem", Centavos(it.vItem)));
    // Depends on the sale having the discount, not on the share, so an item whose share is 0 still
    // gets its vRatDesc.
    if (rateiaDesconto)
      p.filhos.push_back(Folha("vRatDesc", Centavos(it.vRatDesc)));
    if (rateiaAcrescimo)
      p.filhos.push_back(Folha("vRatAcr", Centavos(it.vRatAcr)));
    itemPosto = true;
  };
  for (const NoXml& f : prod.filhos) {
    if (f.nome == "obsFiscoDet" && !itemPosto) poeItem();
    if (f.nome == "indRegra")
      p.filhos.push_back(Folha("vProd", Centavos(it.vProd)));
    p.filhos.push_back(f);
  }
  if (!itemPosto) poeItem();
  return p;
}

// Splits `valor` over the items in proportion to their vItem, each share cut
// to the cent and the remainder on the last item.
void Rateia(std::vector<Item>& itens, int64_t valor, int64_t soma,
            int64_t Item::*campo) {
  // Giving the last item whatever is left makes the shares add up to valor exactly: 1.00 over
  // items of 3.33, 3.33 and 3.34 gives 33, 33 and 100 - 66 = 34 cents. itens must not be empty,
  // because back() is used.
  int64_t dado = 0;
  for (size_t i = 0; i + 1 < itens.size(); ++i) {
    // With a soma of 0 there is no proportion to follow: the test avoids a division by zero, and
    // the whole amount falls on the last item.
    const int64_t parte =
        soma == 0 ? 0 : MultiplicaDivide(valor, itens[i].vItem, soma, false);
    itens[i].*campo = parte;
    dado += parte;
  }
  itens.back().*campo = valor - dado;
}

// Identity, address and cRegTrib come from the activation data; IE, IM, cRegTribISSQN and
// indRatISSQN come from the host. IE and indRatISSQN are dereferenced untested, so the layout
// check must have required them.
NoXml Emitente(const NoXml& emit, const Contribuinte& emitente) {
  NoXml e = Elemento("emit");
  e.filhos.push_back(Folha("CNPJ", emitente.cnpj));
  e.filhos.push_back(Folha("xNome", emitente.nome));
  if (!emitente.fantasia.empty())
    e.filhos.push_back(Folha("xFant", emitente.fantasia));
  NoXml endereco = Elemento("enderEmit");
  for (const auto& [nome, valor] : {std::pair{"xLgr", &emitente.logradouro},
                                    std::pair{"nro", &emitente.numero},
                                    std::pair{"xBairro", &emitente.bairro},
                                    std::pair{"xMun", &emitente.municipio},
                                    std::pair{"CEP", &emitente.cep}})
    endereco.filhos.push_back(Folha(nome, *valor));
  e.filhos.push_back(std::move(endereco));
  e.filhos.push_back(*emit.Filho("IE"));
  if (const NoXml* im = emit.Filho("IM")) e.filhos.push_back(*im);
  e.filhos.push_back(Folha("cRegTrib", emitente.regimeTributario));
  if (const NoXml* c = emit.Filho("cRegTribISSQN")) e.filhos.push_back(*c);
  e.filhos.push_back(*emit.Filho("indRatISSQN"));
  return e;
}

// A text that is a root's start tag and nothing after it: what the host's
// library sends for a self-closed root (`<CFe/>`, `<CFe versao="0.07"/>`),
// since it strips everything between "CFe" and the next '>'. Read as the
// empty root it stood for, so that the layout judges it.
bool SoInicioDaRaiz(std::string_view texto, std::string_view nome) {
  // Adding the end tag turns a lone start tag into an empty element that LeXml can read.
  // Attributes, text or children make the answer false, and the caller then reports malformed XML.
  const auto d = LeXml(std::string(texto) + "</" + std::string(nome) + ">");
  return d && d->raiz.nome == nome && d->raiz.filhos.empty() &&
         d->raiz.atributos.empty() && d->raiz.texto.empty();
}

}  // namespace

RecusaDocumento FalhaAssinatura() {
  // Carries the same rule as malformed XML; the reason text is what tells the two apart.
  return RecusaDocumento{Regra::xmlMalFormado, {}, kMotivoAssinatura};
}

CarimboEmissao CarimbaEmissao(const DadosEmissao& dados,
                              const std::string& cnpjEmitente) {
  CarimboEmissao c;
  // Formatted once, so the year and month in the key and the date in ide come from the same
  // instant.
  c.quando = FormataDataHora(dados.instante);
  ComposicaoChave comp;
  comp.codigoUf = dados.codigoUf;
  comp.anoMes = c.quando.anoMes;
  comp.cnpj = cnpjEmitente;
  comp.numeroSerie = dados.numeroSerie;
  comp.numeroCFe = dados.numeroCFe;
  comp.codigoNumerico = dados.codigoNumerico;
  c.chave = MontaChaveAcesso(comp);
  return c;
}

std::vector<NoXml> CamposIde(const std::string& chave, const std::string& dEmi,
                             const std::string& hEmi) {
  // Positions in the key: cUF at 0 (2 digits), year and month at 2 (4), CNPJ at 6 (14), model at
  // 20 (2), nserieSAT at 22 (9), nCFe at 31 (6), cNF at 37 (6) and cDV at 43 (1), 44 in all. A
  // shorter key would make substr throw or return cut fields.
  return {Folha("cUF", chave.substr(0, 2)),
          Folha("cNF", chave.substr(37, 6)),
          Folha("mod", "59"),
          Folha("nserieSAT", chave.substr(22, 9)),
          Folha("nCFe", chave.substr(31, 6)),
          Folha("dEmi", dEmi),
          Folha("hEmi", hEmi),
          Folha("cDV", chave.substr(43, 1))};
}

bool AssinaDocumento(const DocumentoXml& origem, NoXml infCFe,
                     std::string_view dataHora, CFeAutorizado* r) {
  // r must already hold chave, total and cpfCnpj, since they are part of the data signed here.
  const auto qr =
      AssinaQrCode(DadosQrCode(r->chave, dataHora, r->total, r->cpfCnpj));
  if (!qr) return false;
  r->assinaturaQrCode = *qr;
  // This has to happen before infCFe is signed: the XML signature digests infCFe's canonical form,
  // so a change made afterwards would invalidate it.
  for (NoXml& f : infCFe.filhos)
    if (f.nome == "ide")
      for (NoXml& c : f.filhos)
        if (c.nome == "assinaturaQRCODE") c.texto = *qr;
  auto assinatura = AssinaInfCFe(infCFe);
  // On this failure r already holds the QR signature while its xml is untouched, so the caller
  // must not use r after a false.
  if (!assinatura) return false;
  // The new root takes the host's name but not its attributes.
  NoXml raiz = Elemento(origem.raiz.nome);
  raiz.filhos.push_back(std::move(infCFe));
  raiz.filhos.push_back(std::move(*assinatura));
  r->xml = origem.prologo + EscreveXml(raiz, origem.codificacao);
  return true;
}

Autorizacao AutorizaCFe(std::string_view venda, const DadosEmissao& dados,
                        const Contribuinte& emitente, const Vinculo& vinculo) {
  // The encoding comes first, so invalid bytes get their own refusal and not the one for malformed
  // XML.
  if (auto r = ConfereUtf8(venda)) return *r;
  const auto doc = LeXml(venda);
  if (!doc)
    return SoInicioDaRaiz(venda, "CFe") ? Recusa(Regra::leiaute, "CFe/infCFe")
                                        : Recusa(Regra::xmlMalFormado);
  // From here on required elements are dereferenced without a test, relying on this check. The
  // first rule that fails decides the refusal, so the order of the tests is what the host sees.
  if (auto r = ConfereLeiauteVenda(doc->raiz)) return *r;
  const NoXml& inf = *doc->raiz.Filho("infCFe");
  const NoXml& ide = *inf.Filho("ide");
  const NoXml& emit = *inf.Filho("emit");
  if (*ide.TextoFilho("CNPJ") != vinculo.cnpjSoftwareHouse)
    return Recusa(Regra::cnpjSoftwareHouse, "ide/CNPJ");
  if (*ide.TextoFilho("signAC") != vinculo.assinaturaAc)
    return Recusa(Regra::assinaturaAc, "ide/signAC");
  if (*emit.TextoFilho("CNPJ") != emitente.cnpj)
    return Recusa(Regra::cnpjEmitente, "emit/CNPJ");
  // With no IE in the activation data, the one in the document is accepted as it is.
  if (!emitente.ie.empty() && *emit.TextoFilho("IE") != emitente.ie)
    return Recusa(Regra::ieEmitente, "emit/IE");

  // The items: vProd, vDesc, vOutro, vItem, each within the layout's form.
  const auto dets = inf.Filhos("det");
  std::vector<Item> itens;
  itens.reserve(dets.size());
  int64_t somaItens = 0;
  for (size_t i = 0; i < dets.size(); ++i) {
    Item it;
    it.det = dets[i];
    it.caminho = "det[" + std::to_string(i + 1) + "]";
    const std::string ondeProd = it.caminho + "/prod";
    const NoXml& prod = *it.det->Filho("prod");
    it.vDesc = Valor(prod, "vDesc", 2);
    it.vOutro = Valor(prod, "vOutro", 2);
    // qCom has four decimals and vUnCom three here: 10^7 to the cent.
    it.vProd =
        MultiplicaDivide(Valor(prod, "qCom", 4), Valor(prod, "vUnCom", 3),
                         100'000, *prod.TextoFilho("indRegra") == "A");
    // The last argument above is false unless indRegra is A, and the value is then cut as in
    // Rateia: 1.5000 x 2.990 is 15000 x 2990 / 100000 = 448.5, so 4.48.
    if (!Cabe(it.vProd)) return Estouro(ondeProd + "/vProd");
    // Keeps vItem from going negative: a vProd of 10.00 with a vOutro of 1.00 takes a vDesc of up
    // to 11.00, which leaves 0.
    if (it.vDesc > it.vProd + it.vOutro)
      return Recusa(Regra::descontoItem, ondeProd + "/vDesc");
    it.vItem = it.vProd - it.vDesc + it.vOutro;
    if (!Cabe(it.vItem)) return Estouro(ondeProd + "/vItem");
    somaItens += it.vItem;
    // Tested before the subtotal discount, so a sum past the limit is refused even if the discount
    // would bring it back.
    if (!Cabe(somaItens)) return Estouro("total/vCFe");
    itens.push_back(std::move(it));
  }

  // The subtotal discount or surcharge, apportioned over the items.
  const NoXml& totalVenda = *inf.Filho("total");
  const NoXml* da = totalVenda.Filho("DescAcrEntr");
  // The element's presence decides, not its amount: a vDescSubtot of 0.00 still puts vRatDesc in
  // the items.
  const bool temDesconto = da && da->Filho("vDescSubtot");
  const bool temAcrescimo = da && da->Filho("vAcresSubtot");
  const int64_t desconto = da ? Valor(*da, "vDescSubtot", 2) : 0;
  const int64_t acrescimo = da ? Valor(*da, "vAcresSubtot", 2) : 0;
  // A discount equal to the sum is refused too, so a sale whose items add up to 0 cannot carry
  // one.
  if (temDesconto && desconto >= somaItens)
    return Recusa(Regra::descontoSubtotal, "total/DescAcrEntr/vDescSubtot");
  if (temDesconto) Rateia(itens, desconto, somaItens, &Item::vRatDesc);
  if (temAcrescimo) Rateia(itens, acrescimo, somaItens, &Item::vRatAcr);
  const int64_t vCFe = somaItens - desconto + acrescimo;
  if (!Cabe(vCFe)) return Estouro("total/vCFe");

  // The payments, and the change.
  const auto mps = inf.Filho("pgto")->Filhos("MP");
  int64_t pago = 0;
  for (size_t i = 0; i < mps.size(); ++i) {
    pago += Valor(*mps[i], "vMP", 2);
    if (!Cabe(pago))
      return Recusa(Regra::formatoNumero,
                    "pgto/MP[" + std::to_string(i + 1) + "]/vMP");
  }
  // Past this test pago is at least vCFe, so vTroco cannot be negative.
  if (pago < vCFe) return Recusa(Regra::pagamentoInsuficiente, "pgto");

  // The items rebuilt, with their taxes; goods add up in ICMSTot, services
  // in ISSQNtot.
  Tributos mercadorias, servicos;
  int64_t vProdMercadorias = 0, vDescMercadorias = 0, vOutroMercadorias = 0;
  bool temServicos = false;
  std::vector<NoXml> detsAutorizados;
  detsAutorizados.reserve(itens.size());
  for (const Item& it : itens) {
    // The remainder can exceed the last item's value: three items of 0.01 with a discount of 0.02
    // get shares of 0, 0 and 2 cents, and the last base, 1 - 2 = -1, becomes 0.
    const int64_t base =
        std::max<int64_t>(it.vItem - it.vRatDesc + it.vRatAcr, 0);
    // Fresh for each item, because Imposto sets only the fields of the groups it finds.
    Tributos t;
    bool servico = false;
    NoXml imposto = Imposto(*it.det->Filho("imposto"), base, &t, &servico);
    // An item with ISSQN sends its PIS and COFINS to the services' totals as well.
    Tributos& soma = servico ? servicos : mercadorias;
    temServicos = temServicos || servico;
    soma.vICMS += t.vICMS;
    soma.vPIS += t.vPIS;
    soma.vCOFINS += t.vCOFINS;
    soma.vPISST += t.vPISST;
    soma.vCOFINSST += t.vCOFINSST;
    soma.vBCISSQN += t.vBCISSQN;
    soma.vISSQN += t.vISSQN;
    // Tested after each item, so the refusal names the item that took a value or a sum past the
    // limit.
    for (int64_t v : {t.vICMS, t.vPIS, t.vCOFINS, t.vPISST, t.vCOFINSST,
                      t.vISSQN, soma.vICMS, soma.vPIS, soma.vCOFINS,
                      soma.vPISST, soma.vCOFINSST, soma.vBCISSQN, soma.vISSQN})
      if (!Cabe(v)) return Estouro(it.caminho + "/imposto");
    // Services stay out of these three sums, though their vItem is already in vCFe.
    if (!servico) {
      vProdMercadorias += it.vProd;
      vDescMercadorias += it.vDesc;
      vOutroMercadorias += it.vOutro;
      for (const auto& [nome, v] : {std::pair{"vProd", vProdMercadorias},
                                    std::pair{"vDesc", vDescMercadorias},
                                    std::pair{"vOutro", vOutroMercadorias}})
        if (!Cabe(v)) return Estouro("total/ICMSTot/" + std::string(nome));
    }
    NoXml d = Elemento("det");
    d.atributos = it.det->atributos;
    d.filhos.push_back(
        Produto(*it.det->Filho("prod"), it, temDesconto, temAcrescimo));
    d.filhos.push_back(std::move(imposto));
    if (const NoXml* ad = it.det->Filho("infAdProd")) d.filhos.push_back(*ad);
    detsAutorizados.push_back(std::move(d));
  }

  CFeAutorizado r;
  const NoXml& dest = *inf.Filho("dest");
  // CPF is looked for first, then CNPJ; a dest with neither leaves the field empty.
  r.cpfCnpj =
      dest.TextoFilho("CPF").value_or(dest.TextoFilho("CNPJ").value_or(""));
  r.total = Centavos(vCFe);
  const CarimboEmissao carimbo = CarimbaEmissao(dados, emitente.cnpj);
  r.timeStamp = carimbo.quando.timeStamp;
  r.chave = carimbo.chave;

  NoXml novo = Elemento("infCFe");
  // versao names the layout written here, while versaoDadosEnt repeats what the host sent. The XML
  // signature references Id, so it must be set before signing.
  novo.atributos = {{"Id", "CFe" + r.chave},
                    {"versao", kVersaoLayout},
                    {"versaoDadosEnt", *inf.Atributo("versaoDadosEnt")},
                    {"versaoSB", kVersaoSoftware}};

  NoXml ideNovo = Elemento("ide");
  ideNovo.filhos = CamposIde(r.chave, carimbo.quando.data, carimbo.quando.hora);
  ideNovo.filhos.push_back(Folha("tpAmb", "2"));
  ideNovo.filhos.push_back(*ide.Filho("CNPJ"));
  ideNovo.filhos.push_back(*ide.Filho("signAC"));
  // An empty place for the QR signature: AssinaDocumento fills this element but does not create
  // it.
  ideNovo.filhos.push_back(Folha("assinaturaQRCODE", ""));
  ideNovo.filhos.push_back(*ide.Filho("numeroCaixa"));
  novo.filhos.push_back(std::move(ideNovo));
  novo.filhos.push_back(Emitente(emit, emitente));
  novo.filhos.push_back(dest);
  if (const NoXml* entrega = inf.Filho("entrega"))
    novo.filhos.push_back(*entrega);
  for (NoXml& d : detsAutorizados) novo.filhos.push_back(std::move(d));

  // ICMSTot is written even when every item is a service; ISSQNtot needs at least one service.
  NoXml total = Elemento("total");
  NoXml icmsTot = Elemento("ICMSTot");
  const Tributos& m = mercadorias;
  for (const auto& [nome, valor] :
       {std::pair{"vICMS", m.vICMS}, std::pair{"vProd", vProdMercadorias},
        std::pair{"vDesc", vDescMercadorias}, std::pair{"vPIS", m.vPIS},
        std::pair{"vCOFINS", m.vCOFINS}, std::pair{"vPISST", m.vPISST},
        std::pair{"vCOFINSST", m.vCOFINSST},
        std::pair{"vOutro", vOutroMercadorias}})
    icmsTot.filhos.push_back(Folha(nome, Centavos(valor)));
  total.filhos.push_back(std::move(icmsTot));
  if (temServicos) {
    const Tributos& s = servicos;
    NoXml issqnTot = Elemento("ISSQNtot");
    for (const auto& [nome, valor] :
         {std::pair{"vBC", s.vBCISSQN}, std::pair{"vISS", s.vISSQN},
          std::pair{"vPIS", s.vPIS}, std::pair{"vCOFINS", s.vCOFINS},
          std::pair{"vPISST", s.vPISST}, std::pair{"vCOFINSST", s.vCOFINSST}})
      issqnTot.filhos.push_back(Folha(nome, Centavos(valor)));
    total.filhos.push_back(std::move(issqnTot));
  }
  total.filhos.push_back(Folha("vCFe", r.total));
  // Repeated as the host sent it; its effect is already in vCFe.
  if (da) total.filhos.push_back(*da);
  if (const NoXml* lei = totalVenda.Filho("vCFeLei12741"))
    total.filhos.push_back(*lei);
  novo.filhos.push_back(std::move(total));

  NoXml pgto = Elemento("pgto");
  for (const NoXml* mp : mps) pgto.filhos.push_back(*mp);
  // Paying 50.00 for 45.00 gives 5000 - 4500 = 500, or 5.00.
  pgto.filhos.push_back(Folha("vTroco", Centavos(pago - vCFe)));
  novo.filhos.push_back(std::move(pgto));
  if (const NoXml* adic = inf.Filho("infAdic")) novo.filhos.push_back(*adic);

  // The timestamp is passed as a view into r; it stays valid because AssinaDocumento changes only
  // r's assinaturaQrCode and xml.
  if (!AssinaDocumento(*doc, std::move(novo), r.timeStamp, &r))
    return FalhaAssinatura();
  return r;
}

}  // namespace satsim
