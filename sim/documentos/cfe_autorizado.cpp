#include "sim/documentos/cfe_autorizado.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>

#include "sim/documentos/assinatura_digital.h"
#include "sim/documentos/chave_acesso.h"
#include "sim/documentos/numeros_cfe.h"

namespace satsim {

namespace {

constexpr char kVersaoLayout[] = "0.08";
constexpr char kVersaoSoftware[] = "010000";

// The numbers of the sale document: integer digits and decimals as the
// layout gives them.
struct FormatoNumero {
  std::string_view nome;
  int inteiros;
  int minDecimais;
  int maxDecimais;
};

constexpr std::array<FormatoNumero, 16> kFormatos = {{
    {"qCom", 11, 4, 4},
    {"vUnCom", 10, 2, 3},
    {"vDesc", 13, 2, 2},
    {"vOutro", 13, 2, 2},
    {"vItem12741", 13, 2, 2},
    {"pICMS", 3, 2, 2},
    {"pPIS", 1, 4, 4},
    {"pCOFINS", 1, 4, 4},
    {"qBCProd", 12, 4, 4},
    {"vAliqProd", 11, 4, 4},
    {"vDeducISSQN", 13, 2, 2},
    {"vAliq", 3, 2, 2},
    {"vDescSubtot", 13, 2, 2},
    {"vAcresSubtot", 13, 2, 2},
    {"vCFeLei12741", 13, 2, 2},
    {"vMP", 13, 2, 2},
}};

// The meios de pagamento a CF-e takes.
constexpr std::array<std::string_view, 10> kMeiosPagamento = {
    "01", "02", "03", "04", "05", "10", "11", "12", "13", "99"};

const FormatoNumero& Formato(std::string_view nome) {
  for (const FormatoNumero& f : kFormatos)
    if (f.nome == nome) return f;
  return kFormatos[0];
}

RecusaDocumento Recusa(Regra r, std::string elemento = {}) {
  return RecusaDocumento{r, std::move(elemento)};
}

bool SoDigitos(std::string_view t, size_t n) {
  if (t.size() != n) return false;
  for (char c : t)
    if (c < '0' || c > '9') return false;
  return true;
}

// Reads the number in child `nome` of `no`, scaled by 10^escala; `presente`
// tells whether it was there. A missing required one breaks the layout; a
// malformed one the number format.
std::optional<RecusaDocumento> LeNumero(const NoXml& no, std::string_view nome,
                                        const std::string& caminho,
                                        bool obrigatorio, int escala,
                                        int64_t* valor,
                                        bool* presente = nullptr) {
  *valor = 0;
  if (presente) *presente = false;
  const NoXml* f = no.Filho(nome);
  const std::string onde = caminho + "/" + std::string(nome);
  if (f == nullptr) {
    if (obrigatorio) return Recusa(Regra::leiaute, onde);
    return std::nullopt;
  }
  const FormatoNumero& fmt = Formato(nome);
  const auto v = LeNumeroLeiaute(f->texto, fmt.inteiros, fmt.minDecimais,
                                 fmt.maxDecimais, escala);
  if (!v) return Recusa(Regra::formatoNumero, onde);
  *valor = *v;
  if (presente) *presente = true;
  return std::nullopt;
}

// Copies the children named, in that order, from `de` to `para`; a required
// one missing breaks the layout.
std::optional<RecusaDocumento> Copia(
    const NoXml& de, NoXml& para, std::initializer_list<std::string_view> nomes,
    const std::string& caminho, bool obrigatorios) {
  for (std::string_view n : nomes) {
    if (const NoXml* f = de.Filho(n))
      para.filhos.push_back(*f);
    else if (obrigatorios)
      return Recusa(Regra::leiaute, caminho + "/" + std::string(n));
  }
  return std::nullopt;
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

// PIS, COFINS and their ST groups. `tributo` is "PIS" or "COFINS"; `grupo`
// the input group (PISAliq, PISQtde, PISNT, PISSN, PISOutr, or PISST
// itself); `cst` whether the group starts with CST. Percentage forms take
// vBC from the item's value and the value from the rate (a fraction, four
// decimals); quantity forms qBCProd x vAliqProd.
std::optional<RecusaDocumento> GrupoPisCofins(const NoXml& grupo,
                                              std::string_view tributo,
                                              bool cst, int64_t base,
                                              const std::string& caminho,
                                              NoXml& saida, int64_t* valor) {
  *valor = 0;
  const std::string onde = caminho + "/" + grupo.nome;
  const std::string nomeTaxa = "p" + std::string(tributo);
  const std::string nomeValor = "v" + std::string(tributo);
  const std::string sufixo =
      grupo.nome.substr(std::min(grupo.nome.size(), tributo.size()));
  saida.nome = grupo.nome;
  if (cst)
    if (auto r = Copia(grupo, saida, {"CST"}, onde, true)) return r;
  if (cst && (sufixo == "NT" || sufixo == "SN")) return std::nullopt;
  bool percentual = sufixo == "Aliq";
  bool quantidade = sufixo == "Qtde";
  if (sufixo == "Outr" || sufixo == "ST") {
    percentual = grupo.Filho(nomeTaxa) != nullptr;
    quantidade = !percentual;
  }
  if (!percentual && !quantidade) return Recusa(Regra::grupoImposto, onde);
  if (percentual) {
    int64_t taxa = 0;
    if (auto r = LeNumero(grupo, nomeTaxa, onde, true, 4, &taxa)) return r;
    *valor = MultiplicaDivide(base, taxa, 10000);
    saida.filhos.push_back(Folha("vBC", Centavos(base)));
    saida.filhos.push_back(*grupo.Filho(nomeTaxa));
  } else {
    int64_t q = 0, aliquota = 0;
    if (auto r = LeNumero(grupo, "qBCProd", onde, true, 4, &q)) return r;
    if (auto r = LeNumero(grupo, "vAliqProd", onde, true, 4, &aliquota))
      return r;
    *valor = MultiplicaDivide(q, aliquota, 1'000'000);
    saida.filhos.push_back(*grupo.Filho("qBCProd"));
    saida.filhos.push_back(*grupo.Filho("vAliqProd"));
  }
  saida.filhos.push_back(Folha(nomeValor, Centavos(*valor)));
  return std::nullopt;
}

// The one group inside ICMS, PIS or COFINS.
const NoXml* GrupoUnico(const NoXml& tributo) {
  return tributo.filhos.size() == 1 ? &tributo.filhos[0] : nullptr;
}

// imposto rebuilt with the computed values; `base` is the item's value
// after the apportioned subtotal discount or surcharge.
std::optional<RecusaDocumento> Imposto(const NoXml& imposto, int64_t base,
                                       const std::string& caminho, NoXml& saida,
                                       Tributos* t, bool* servico) {
  const std::string onde = caminho + "/imposto";
  saida = Elemento("imposto");
  int64_t lei12741 = 0;
  if (auto r = LeNumero(imposto, "vItem12741", onde, false, 2, &lei12741))
    return r;
  if (auto r = Copia(imposto, saida, {"vItem12741"}, onde, false)) return r;
  const NoXml* icms = imposto.Filho("ICMS");
  const NoXml* issqn = imposto.Filho("ISSQN");
  const NoXml* pis = imposto.Filho("PIS");
  const NoXml* cofins = imposto.Filho("COFINS");
  if ((icms == nullptr) == (issqn == nullptr) || pis == nullptr ||
      cofins == nullptr)
    return Recusa(Regra::grupoImposto, onde);
  *servico = issqn != nullptr;

  if (icms != nullptr) {
    const NoXml* g = GrupoUnico(*icms);
    const std::string ondeIcms = onde + "/ICMS";
    if (g == nullptr) return Recusa(Regra::grupoImposto, ondeIcms);
    NoXml grupo = Elemento(g->nome);
    const std::string ondeGrupo = ondeIcms + "/" + g->nome;
    if (g->nome == "ICMS00" || g->nome == "ICMS40") {
      if (auto r = Copia(*g, grupo, {"Orig", "CST"}, ondeGrupo, true)) return r;
    } else if (g->nome == "ICMSSN102" || g->nome == "ICMSSN900") {
      if (auto r = Copia(*g, grupo, {"Orig", "CSOSN"}, ondeGrupo, true))
        return r;
    } else {
      return Recusa(Regra::grupoImposto, ondeGrupo);
    }
    if (g->nome == "ICMS00" || g->nome == "ICMSSN900") {
      int64_t taxa = 0;
      if (auto r = LeNumero(*g, "pICMS", ondeGrupo, true, 2, &taxa)) return r;
      t->vICMS = MultiplicaDivide(base, taxa, 10000);
      grupo.filhos.push_back(*g->Filho("pICMS"));
      grupo.filhos.push_back(Folha("vICMS", Centavos(t->vICMS)));
    }
    NoXml n = Elemento("ICMS");
    n.filhos.push_back(std::move(grupo));
    saida.filhos.push_back(std::move(n));
  }

  const std::array<std::pair<const NoXml*, std::string_view>, 2> tributos = {
      {{pis, "PIS"}, {cofins, "COFINS"}}};
  for (const auto& [no, nome] : tributos) {
    const NoXml* g = GrupoUnico(*no);
    const std::string ondeTributo = onde + "/" + std::string(nome);
    if (g == nullptr || g->nome.rfind(nome, 0) != 0)
      return Recusa(Regra::grupoImposto, ondeTributo);
    NoXml grupo;
    int64_t valor = 0;
    if (auto r =
            GrupoPisCofins(*g, nome, true, base, ondeTributo, grupo, &valor))
      return r;
    NoXml n = Elemento(std::string(nome));
    n.filhos.push_back(std::move(grupo));
    saida.filhos.push_back(std::move(n));
    (nome == "PIS" ? t->vPIS : t->vCOFINS) = valor;
    const std::string st = std::string(nome) + "ST";
    if (const NoXml* s = imposto.Filho(st)) {
      NoXml grupoSt;
      if (auto r = GrupoPisCofins(*s, nome, false, base, onde, grupoSt, &valor))
        return r;
      saida.filhos.push_back(std::move(grupoSt));
      (nome == "PIS" ? t->vPISST : t->vCOFINSST) = valor;
    }
  }

  if (issqn != nullptr) {
    const std::string ondeIss = onde + "/ISSQN";
    int64_t deducao = 0, aliquota = 0;
    if (auto r = LeNumero(*issqn, "vDeducISSQN", ondeIss, false, 2, &deducao))
      return r;
    if (auto r = LeNumero(*issqn, "vAliq", ondeIss, true, 2, &aliquota))
      return r;
    if (deducao > base) return Recusa(Regra::descontoItem, ondeIss);
    t->vBCISSQN = base - deducao;
    t->vISSQN = MultiplicaDivide(t->vBCISSQN, aliquota, 10000);
    NoXml n = Elemento("ISSQN");
    n.filhos.push_back(Folha("vDeducISSQN", Centavos(deducao)));
    n.filhos.push_back(Folha("vBC", Centavos(t->vBCISSQN)));
    n.filhos.push_back(*issqn->Filho("vAliq"));
    n.filhos.push_back(Folha("vISSQN", Centavos(t->vISSQN)));
    if (auto r = Copia(
            *issqn, n,
            {"cMunFG", "cListServ", "cServTribMun", "cNatOp", "indIncFisc"},
            ondeIss, false))
      return r;
    saida.filhos.push_back(std::move(n));
  }
  return std::nullopt;
}

struct Item {
  const NoXml* det = nullptr;
  std::string caminho;
  int64_t vProd = 0, vDesc = 0, vOutro = 0, vItem = 0;
  int64_t vRatDesc = 0, vRatAcr = 0;
  bool temDesc = false, temOutro = false;
};

// prod's fields in the layout's order; those the device computes come from
// the item, the rest from the sale. Anything else the host sent (such as
// obsFiscoDet) follows them.
NoXml Produto(const NoXml& prod, const Item& it, bool rateiaDesconto,
              bool rateiaAcrescimo) {
  NoXml p = Elemento("prod");
  auto copia = [&](std::string_view n) {
    if (const NoXml* f = prod.Filho(n)) p.filhos.push_back(*f);
  };
  for (std::string_view n : {"cProd", "cEAN", "xProd", "NCM", "CEST", "CFOP",
                             "uCom", "qCom", "vUnCom"})
    copia(n);
  p.filhos.push_back(Folha("vProd", Centavos(it.vProd)));
  copia("indRegra");
  if (it.temDesc) p.filhos.push_back(Folha("vDesc", Centavos(it.vDesc)));
  if (it.temOutro) p.filhos.push_back(Folha("vOutro", Centavos(it.vOutro)));
  p.filhos.push_back(Folha("vItem", Centavos(it.vItem)));
  if (rateiaDesconto)
    p.filhos.push_back(Folha("vRatDesc", Centavos(it.vRatDesc)));
  if (rateiaAcrescimo)
    p.filhos.push_back(Folha("vRatAcr", Centavos(it.vRatAcr)));
  constexpr std::array<std::string_view, 16> kConhecidos = {
      "cProd",  "cEAN",  "xProd",    "NCM",    "CEST",     "CFOP",
      "uCom",   "qCom",  "vUnCom",   "vProd",  "indRegra", "vDesc",
      "vOutro", "vItem", "vRatDesc", "vRatAcr"};
  for (const NoXml& f : prod.filhos)
    if (std::find(kConhecidos.begin(), kConhecidos.end(), f.nome) ==
        kConhecidos.end())
      p.filhos.push_back(f);
  return p;
}

// Splits `valor` over the items in proportion to their vItem, each share cut
// to the cent and the remainder on the last item.
void Rateia(std::vector<Item>& itens, int64_t valor, int64_t soma,
            int64_t Item::*campo) {
  int64_t dado = 0;
  for (size_t i = 0; i + 1 < itens.size(); ++i) {
    const int64_t parte =
        soma == 0 ? 0 : MultiplicaDivide(valor, itens[i].vItem, soma, false);
    itens[i].*campo = parte;
    dado += parte;
  }
  itens.back().*campo = valor - dado;
}

}  // namespace

CarimboEmissao CarimbaEmissao(const DadosEmissao& dados,
                              const std::string& cnpjEmitente,
                              std::mt19937& aleatorio) {
  CarimboEmissao c;
  c.quando = FormataDataHora(dados.instante);
  ComposicaoChave comp;
  comp.codigoUf = dados.codigoUf;
  comp.anoMes = c.quando.anoMes;
  comp.cnpj = cnpjEmitente;
  comp.numeroSerie = dados.numeroSerie;
  comp.numeroCFe = dados.numeroCFe;
  comp.codigoNumerico = dados.codigoNumerico;
  c.chave = MontaChaveAcesso(comp);
  c.assinaturaQrCode = BytesAleatoriosBase64(aleatorio, 256);
  return c;
}

std::vector<NoXml> CamposIde(const std::string& chave, const std::string& dEmi,
                             const std::string& hEmi) {
  return {Folha("cUF", chave.substr(0, 2)),
          Folha("cNF", chave.substr(37, 6)),
          Folha("mod", "59"),
          Folha("nserieSAT", chave.substr(22, 9)),
          Folha("nCFe", chave.substr(31, 6)),
          Folha("dEmi", dEmi),
          Folha("hEmi", hEmi),
          Folha("cDV", chave.substr(43, 1))};
}

Autorizacao AutorizaCFe(std::string_view venda, const DadosEmissao& dados,
                        const Contribuinte& emitente, const Vinculo& vinculo) {
  const auto doc = LeXml(venda);
  if (!doc) return Recusa(Regra::xmlMalFormado);
  const NoXml& cfe = doc->raiz;
  if (cfe.nome != "CFe") return Recusa(Regra::leiaute, "CFe");
  const NoXml* inf = cfe.Filho("infCFe");
  if (inf == nullptr) return Recusa(Regra::leiaute, "CFe/infCFe");
  for (std::string_view n : {"ide", "emit", "total", "pgto"})
    if (inf->Filho(n) == nullptr)
      return Recusa(Regra::leiaute, "infCFe/" + std::string(n));
  const NoXml& ide = *inf->Filho("ide");
  const NoXml& emit = *inf->Filho("emit");
  for (std::string_view n : {"CNPJ", "signAC", "numeroCaixa"})
    if (ide.Filho(n) == nullptr)
      return Recusa(Regra::leiaute, "ide/" + std::string(n));
  if (*ide.TextoFilho("CNPJ") != vinculo.cnpjSoftwareHouse)
    return Recusa(Regra::cnpjSoftwareHouse, "ide/CNPJ");
  if (*ide.TextoFilho("signAC") != vinculo.assinaturaAc)
    return Recusa(Regra::assinaturaAc, "ide/signAC");
  if (!SoDigitos(*ide.TextoFilho("numeroCaixa"), 3))
    return Recusa(Regra::formatoNumero, "ide/numeroCaixa");
  if (emit.TextoFilho("CNPJ").value_or("") != emitente.cnpj)
    return Recusa(Regra::cnpjEmitente, "emit/CNPJ");
  if (!emitente.ie.empty() && emit.TextoFilho("IE").value_or("") != emitente.ie)
    return Recusa(Regra::ieEmitente, "emit/IE");

  // The items: vProd, vDesc, vOutro, vItem.
  const auto dets = inf->Filhos("det");
  if (dets.empty()) return Recusa(Regra::semItens, "infCFe/det");
  std::vector<Item> itens;
  itens.reserve(dets.size());
  int64_t somaItens = 0;
  for (size_t i = 0; i < dets.size(); ++i) {
    const NoXml& det = *dets[i];
    Item it;
    it.det = &det;
    it.caminho = "det[" + std::to_string(i + 1) + "]";
    if (det.Atributo("nItem") != std::to_string(i + 1))
      return Recusa(Regra::numeroItem, it.caminho);
    const NoXml* prod = det.Filho("prod");
    if (prod == nullptr) return Recusa(Regra::leiaute, it.caminho + "/prod");
    if (det.Filho("imposto") == nullptr)
      return Recusa(Regra::leiaute, it.caminho + "/imposto");
    const std::string ondeProd = it.caminho + "/prod";
    for (std::string_view n : {"cProd", "xProd", "CFOP", "uCom", "indRegra"})
      if (prod->Filho(n) == nullptr)
        return Recusa(Regra::leiaute, ondeProd + "/" + std::string(n));
    int64_t q = 0, unitario = 0;
    if (auto r = LeNumero(*prod, "qCom", ondeProd, true, 4, &q)) return *r;
    if (auto r = LeNumero(*prod, "vUnCom", ondeProd, true, 3, &unitario))
      return *r;
    if (auto r = LeNumero(*prod, "vDesc", ondeProd, false, 2, &it.vDesc,
                          &it.temDesc))
      return *r;
    if (auto r = LeNumero(*prod, "vOutro", ondeProd, false, 2, &it.vOutro,
                          &it.temOutro))
      return *r;
    const std::string regra = *prod->TextoFilho("indRegra");
    if (regra != "A" && regra != "T")
      return Recusa(Regra::indRegra, ondeProd + "/indRegra");
    // qCom has four decimals and vUnCom three here: 10^7 to the cent.
    it.vProd = MultiplicaDivide(q, unitario, 100'000, regra == "A");
    if (it.vDesc > it.vProd + it.vOutro)
      return Recusa(Regra::descontoItem, ondeProd + "/vDesc");
    it.vItem = it.vProd - it.vDesc + it.vOutro;
    somaItens += it.vItem;
    // Every value and total within what the layout's numbers hold.
    if (it.vItem > kMaiorValorCentavos || somaItens > kMaiorValorCentavos)
      return Recusa(Regra::formatoNumero, ondeProd + "/vProd");
    itens.push_back(std::move(it));
  }

  // The subtotal discount or surcharge, apportioned over the items.
  const NoXml& totalVenda = *inf->Filho("total");
  int64_t desconto = 0, acrescimo = 0;
  bool temDesconto = false, temAcrescimo = false;
  if (const NoXml* da = totalVenda.Filho("DescAcrEntr")) {
    const std::string onde = "total/DescAcrEntr";
    if (auto r = LeNumero(*da, "vDescSubtot", onde, false, 2, &desconto,
                          &temDesconto))
      return *r;
    if (auto r = LeNumero(*da, "vAcresSubtot", onde, false, 2, &acrescimo,
                          &temAcrescimo))
      return *r;
    if (temDesconto == temAcrescimo)
      return Recusa(Regra::descontoEAcrescimo, onde);
    if (desconto >= somaItens && temDesconto)
      return Recusa(Regra::descontoSubtotal, onde + "/vDescSubtot");
  }
  int64_t lei12741 = 0;
  if (auto r =
          LeNumero(totalVenda, "vCFeLei12741", "total", false, 2, &lei12741))
    return *r;
  if (temDesconto) Rateia(itens, desconto, somaItens, &Item::vRatDesc);
  if (temAcrescimo) Rateia(itens, acrescimo, somaItens, &Item::vRatAcr);
  const int64_t vCFe = somaItens - desconto + acrescimo;

  // The payments, and the change.
  const NoXml& pgtoVenda = *inf->Filho("pgto");
  const auto mps = pgtoVenda.Filhos("MP");
  if (mps.empty()) return Recusa(Regra::meioPagamento, "pgto/MP");
  int64_t pago = 0;
  for (size_t i = 0; i < mps.size(); ++i) {
    const std::string onde = "pgto/MP[" + std::to_string(i + 1) + "]";
    const std::string cMP = mps[i]->TextoFilho("cMP").value_or("");
    if (std::find(kMeiosPagamento.begin(), kMeiosPagamento.end(), cMP) ==
        kMeiosPagamento.end())
      return Recusa(Regra::meioPagamento, onde + "/cMP");
    int64_t v = 0;
    if (auto r = LeNumero(*mps[i], "vMP", onde, true, 2, &v)) return *r;
    pago += v;
    if (pago > kMaiorValorCentavos)
      return Recusa(Regra::formatoNumero, onde + "/vMP");
  }
  if (pago < vCFe) return Recusa(Regra::pagamentoInsuficiente, "pgto");

  // The items rebuilt, with their taxes; goods add up in ICMSTot, services
  // in ISSQNtot.
  Tributos mercadorias, servicos;
  int64_t vProdMercadorias = 0, vDescMercadorias = 0, vOutroMercadorias = 0;
  bool temServicos = false;
  std::vector<NoXml> detsAutorizados;
  detsAutorizados.reserve(itens.size());
  for (const Item& it : itens) {
    const NoXml& det = *it.det;
    const int64_t base = it.vItem - it.vRatDesc + it.vRatAcr;
    NoXml imposto;
    Tributos t;
    bool servico = false;
    if (auto r = Imposto(*det.Filho("imposto"), base < 0 ? 0 : base, it.caminho,
                         imposto, &t, &servico))
      return *r;
    Tributos& soma = servico ? servicos : mercadorias;
    temServicos = temServicos || servico;
    soma.vICMS += t.vICMS;
    soma.vPIS += t.vPIS;
    soma.vCOFINS += t.vCOFINS;
    soma.vPISST += t.vPISST;
    soma.vCOFINSST += t.vCOFINSST;
    soma.vBCISSQN += t.vBCISSQN;
    soma.vISSQN += t.vISSQN;
    for (int64_t v : {soma.vICMS, soma.vPIS, soma.vCOFINS, soma.vPISST,
                      soma.vCOFINSST, soma.vISSQN})
      if (v > kMaiorValorCentavos)
        return Recusa(Regra::formatoNumero, it.caminho + "/imposto");
    if (!servico) {
      vProdMercadorias += it.vProd;
      vDescMercadorias += it.vDesc;
      vOutroMercadorias += it.vOutro;
    }
    NoXml d = Elemento("det");
    d.atributos = det.atributos;
    d.filhos.push_back(
        Produto(*det.Filho("prod"), it, temDesconto, temAcrescimo));
    d.filhos.push_back(std::move(imposto));
    if (const NoXml* ad = det.Filho("infAdProd")) d.filhos.push_back(*ad);
    detsAutorizados.push_back(std::move(d));
  }

  CFeAutorizado r;
  if (const NoXml* dest = inf->Filho("dest"))
    r.cpfCnpj =
        dest->TextoFilho("CPF").value_or(dest->TextoFilho("CNPJ").value_or(""));
  r.total = Centavos(vCFe);
  std::mt19937 local;
  std::mt19937& aleatorio = dados.aleatorio ? *dados.aleatorio : local;
  const CarimboEmissao carimbo =
      CarimbaEmissao(dados, emitente.cnpj, aleatorio);
  r.timeStamp = carimbo.quando.timeStamp;
  r.chave = carimbo.chave;
  r.assinaturaQrCode = carimbo.assinaturaQrCode;

  NoXml novo = Elemento("infCFe");
  novo.atributos.emplace_back("Id", "CFe" + r.chave);
  novo.atributos.emplace_back("versao", kVersaoLayout);
  for (const auto& a : inf->atributos)
    if (a.first != "Id" && a.first != "versao" && a.first != "versaoSB")
      novo.atributos.push_back(a);
  novo.atributos.emplace_back("versaoSB", kVersaoSoftware);

  NoXml ideNovo = Elemento("ide");
  ideNovo.filhos = CamposIde(r.chave, carimbo.quando.data, carimbo.quando.hora);
  ideNovo.filhos.push_back(Folha("tpAmb", "2"));
  ideNovo.filhos.push_back(*ide.Filho("CNPJ"));
  ideNovo.filhos.push_back(*ide.Filho("signAC"));
  ideNovo.filhos.push_back(Folha("assinaturaQRCODE", r.assinaturaQrCode));
  ideNovo.filhos.push_back(*ide.Filho("numeroCaixa"));
  novo.filhos.push_back(std::move(ideNovo));

  NoXml emitNovo = Elemento("emit");
  emitNovo.filhos.push_back(Folha("CNPJ", emitente.cnpj));
  emitNovo.filhos.push_back(Folha("xNome", emitente.nome));
  if (!emitente.fantasia.empty())
    emitNovo.filhos.push_back(Folha("xFant", emitente.fantasia));
  NoXml endereco = Elemento("enderEmit");
  for (const auto& [nome, valor] : {std::pair{"xLgr", &emitente.logradouro},
                                    std::pair{"nro", &emitente.numero},
                                    std::pair{"xBairro", &emitente.bairro},
                                    std::pair{"xMun", &emitente.municipio},
                                    std::pair{"CEP", &emitente.cep}})
    endereco.filhos.push_back(Folha(nome, *valor));
  emitNovo.filhos.push_back(std::move(endereco));
  emitNovo.filhos.push_back(
      Folha("IE", emit.TextoFilho("IE").value_or(emitente.ie)));
  if (const NoXml* im = emit.Filho("IM")) emitNovo.filhos.push_back(*im);
  emitNovo.filhos.push_back(Folha("cRegTrib", emitente.regimeTributario));
  if (const NoXml* c = emit.Filho("cRegTribISSQN"))
    emitNovo.filhos.push_back(*c);
  emitNovo.filhos.push_back(
      Folha("indRatISSQN", emit.TextoFilho("indRatISSQN").value_or("N")));
  novo.filhos.push_back(std::move(emitNovo));

  if (const NoXml* dest = inf->Filho("dest"))
    novo.filhos.push_back(*dest);
  else
    novo.filhos.push_back(Elemento("dest"));
  if (const NoXml* entrega = inf->Filho("entrega"))
    novo.filhos.push_back(*entrega);
  for (NoXml& d : detsAutorizados) novo.filhos.push_back(std::move(d));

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
  if (temDesconto || temAcrescimo) {
    NoXml da = Elemento("DescAcrEntr");
    da.filhos.push_back(temDesconto
                            ? Folha("vDescSubtot", Centavos(desconto))
                            : Folha("vAcresSubtot", Centavos(acrescimo)));
    total.filhos.push_back(std::move(da));
  }
  if (totalVenda.Filho("vCFeLei12741") != nullptr)
    total.filhos.push_back(Folha("vCFeLei12741", Centavos(lei12741)));
  novo.filhos.push_back(std::move(total));

  NoXml pgto = Elemento("pgto");
  for (const NoXml* mp : mps) pgto.filhos.push_back(*mp);
  pgto.filhos.push_back(Folha("vTroco", Centavos(pago - vCFe)));
  novo.filhos.push_back(std::move(pgto));
  if (const NoXml* adic = inf->Filho("infAdic")) novo.filhos.push_back(*adic);

  NoXml raiz = Elemento("CFe");
  raiz.atributos = cfe.atributos;
  std::string abertura = EscreveXml(raiz);  // "<CFe .../>"
  abertura.replace(abertura.size() - 2, 2, ">");
  r.xml = doc->prologo + abertura + EscreveXml(novo) +
          AssinaturaXml("CFe" + r.chave, aleatorio) + "</CFe>";
  return r;
}

}  // namespace satsim
