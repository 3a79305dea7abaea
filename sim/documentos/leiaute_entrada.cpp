#include "sim/documentos/leiaute_entrada.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "sim/documentos/numeros_cfe.h"

namespace satsim {

namespace {

using Nomes = std::initializer_list<std::string_view>;

// The first fault found ends the walk; ConfereLeiaute* turns it into the
// refusal.
struct Falta {
  RecusaDocumento recusa;
};

// Because this never returns, a function that must return a reference can end with a call to it,
// and the code after a failed test can rely on that test having passed.
[[noreturn]] void Recusa(Regra r, std::string elemento,
                         std::string_view motivo = {}) {
  throw Falta{RecusaDocumento{r, std::move(elemento), motivo}};
}

bool Contem(Nomes nomes, std::string_view n) {
  return std::find(nomes.begin(), nomes.end(), n) != nomes.end();
}

// The numbers of the input layout: integer digits and decimals.
struct FormatoNumero {
  std::string_view nome;
  int inteiros;
  int minDecimais;
  int maxDecimais;
};

// Rows are found by element name, so a field has one format wherever it appears: vBC is the same
// in PIS, COFINS and their ST groups. Only vUnCom has a range of decimals, two or three. The
// array's size must be raised along with any row added.
constexpr std::array<FormatoNumero, 17> kFormatos = {{
    {"qCom", 11, 4, 4},
    {"vUnCom", 10, 2, 3},
    {"vDesc", 13, 2, 2},
    {"vOutro", 13, 2, 2},
    {"vItem12741", 13, 2, 2},
    {"pICMS", 3, 2, 2},
    {"vBC", 13, 2, 2},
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

constexpr std::array<std::string_view, 27> kUfs = {
    "RO", "AC", "AM", "RR", "PA", "AP", "TO", "MA", "PI",
    "CE", "RN", "PB", "PE", "AL", "SE", "BA", "MG", "ES",
    "RJ", "SP", "PR", "SC", "RS", "MS", "MT", "GO", "DF"};

constexpr std::array<std::string_view, 16> kMeiosPagamento = {
    "01", "02", "03", "04", "05", "10", "11", "12",
    "13", "15", "16", "17", "18", "19", "90", "99"};

// The layout's occurrence limits.
constexpr size_t kMaisItens = 500;
constexpr size_t kMaisPagamentos = 10;
constexpr size_t kMaisObservacoesFisco = 10;

bool SoDigitos(std::string_view t) {
  // all_of is true for an empty range, so the separate empty test is what refuses an empty field.
  return !t.empty() && std::all_of(t.begin(), t.end(),
                                   [](char c) { return c >= '0' && c <= '9'; });
}

// Modulo-11 check digit over `digitos` with weights from `peso` down to 2,
// starting again at `recomeco` below 2 (9 for a CNPJ).
char DigitoModulo11(std::string_view digitos, int peso, int recomeco) {
  int soma = 0;
  for (char c : digitos) {
    soma += (c - '0') * peso;
    // For a CNPJ's first check digit the weights run 5, 4, 3, 2 and then 9 down to 2, which covers
    // the 12 digits and ends at 2.
    peso = peso == 2 ? recomeco : peso - 1;
  }
  const int resto = soma % 11;
  // Remainders 0 and 1 give '0', since 11 less either would not fit one digit; a sum of 40 leaves
  // 7 and gives '4'.
  return static_cast<char>('0' + (resto < 2 ? 0 : 11 - resto));
}

// One element's children walked in the layout's order. At the start, every
// child must be a name of the layout here: a field the device fills, or any
// other name, is refused 1999 first.
class Filhos {
 public:
  // Names are checked for all the children before any is taken, so an unknown name at the end of
  // an element is reported ahead of a bad value at its start. The node is kept by reference and
  // must outlive the cursor. The two lists are used only here and not stored, as their arrays do
  // not outlive the call.
  Filhos(const NoXml& no, std::string caminho, Nomes doHost, Nomes doSat = {})
      : no_(no), caminho_(std::move(caminho)) {
    if (!no.texto.empty())
      Recusa(Regra::xmlMalFormado, caminho_, kMotivoForaDoLeiaute);
    for (const NoXml& f : no.filhos) {
      // Both kinds of name are refused alike; doSat only changes the reason given.
      if (Contem(doHost, f.nome)) continue;
      Recusa(Regra::xmlMalFormado, CaminhoFalta(f.nome),
             Contem(doSat, f.nome) ? kMotivoCampoDoSat : kMotivoForaDoLeiaute);
    }
  }

  std::string Caminho(std::string_view n) const {
    // The path is empty for infCFe's own children, which are named plainly, as "ide"; below them,
    // "det[2]" and "prod" give "det[2]/prod".
    return caminho_.empty() ? std::string(n) : caminho_ + "/" + std::string(n);
  }
  // A required element missing is named under its parent's own name at the
  // top of the document (infCFe/pgto).
  std::string CaminhoFalta(std::string_view n) const {
    return caminho_.empty() ? "infCFe/" + std::string(n) : Caminho(n);
  }

  const NoXml* Opcional(std::string_view n) {
    // The cursor moves only on a match, so after an absent element the next name is tried against
    // the same child. A child out of place stays unread until a later Obrigatorio or Fim refuses
    // it.
    if (i_ < no_.filhos.size() && no_.filhos[i_].nome == n)
      return &no_.filhos[i_++];
    return nullptr;
  }

  // Missing: 1001, or `ausente` when no child of that name is there at all.
  const NoXml& Obrigatorio(std::string_view n, Regra ausente = Regra::leiaute) {
    if (const NoXml* f = Opcional(n)) return *f;
    // The search starts at the cursor, so children already taken do not count. In imposto, a PIS
    // that comes too late is refused as leiaute, and one that is not there as grupoImposto.
    const bool adiante = std::any_of(
        no_.filhos.begin() + static_cast<ptrdiff_t>(i_), no_.filhos.end(),
        [&](const NoXml& f) { return f.nome == n; });
    Recusa(adiante ? Regra::leiaute : ausente, CaminhoFalta(n));
  }

  std::vector<const NoXml*> Varios(std::string_view n) {
    // Takes the unbroken run of this name at the cursor; one more after a different element is
    // left for Fim. The result may be empty, so callers that need at least one must test it.
    std::vector<const NoXml*> r;
    while (const NoXml* f = Opcional(n)) r.push_back(f);
    return r;
  }

  // At most `maximo` of them: the first one beyond is named.
  std::vector<const NoXml*> Varios(std::string_view n, size_t maximo,
                                   const std::string& onde) {
    auto r = Varios(n);
    if (r.size() > maximo)
      Recusa(Regra::leiaute, onde + "[" + std::to_string(maximo + 1) + "]",
             kMotivoOcorrencias);
    return r;
  }

  // What is left is out of the layout's order (or there twice).
  void Fim() const {
    // Needed after the last expected name: with no further name to ask for, nothing else would
    // notice a surplus child.
    if (i_ < no_.filhos.size())
      Recusa(Regra::leiaute, Caminho(no_.filhos[i_].nome));
  }

  // Looks at all the children, not at what the cursor has left.
  bool Vazio() const { return no_.filhos.empty(); }

 private:
  const NoXml& no_;
  std::string caminho_;
  size_t i_ = 0;
};

// Attributes: those of the host's that are allowed, each once; a field of
// the device's or another name, 1999.
void Atributos(const NoXml& no, const std::string& caminho, Nomes doHost,
               Nomes doSat = {}) {
  // Only names are checked. Whether a required attribute is there, and its value, is left to the
  // caller, as Item does with nItem.
  for (const auto& [nome, valor] : no.atributos)
    if (!Contem(doHost, nome))
      Recusa(Regra::xmlMalFormado, caminho + "/@" + nome,
             Contem(doSat, nome) ? kMotivoCampoDoSat : kMotivoForaDoLeiaute);
}

// A leaf: no attribute, no child.
const std::string& Texto(const NoXml& no, const std::string& caminho) {
  // The text checks below read their value through here, so an attribute or child on a leaf is
  // refused before its content is looked at.
  Atributos(no, caminho, {});
  if (!no.filhos.empty())
    Recusa(Regra::xmlMalFormado, caminho + "/" + no.filhos[0].nome,
           kMotivoForaDoLeiaute);
  return no.texto;
}

void TextoDeTamanho(const NoXml& no, const std::string& caminho, size_t minimo,
                    size_t maximo) {
  const size_t n = ContaCaracteres(Texto(no, caminho));
  if (n < minimo || n > maximo)
    Recusa(Regra::xmlMalFormado, caminho, kMotivoTamanho);
}

// Digits in one of the lengths of `tamanhos`.
void Digitos(const NoXml& no, const std::string& caminho,
             std::initializer_list<size_t> tamanhos) {
  const std::string& t = Texto(no, caminho);
  // The lengths are alternatives, not a range: {2, 8} takes an NCM of 2 or 8 digits and refuses
  // one of 5.
  if (!SoDigitos(t) || !std::count(tamanhos.begin(), tamanhos.end(), t.size()))
    Recusa(Regra::formatoNumero, caminho, kMotivoFormato);
}

void DigitosEntre(const NoXml& no, const std::string& caminho, size_t minimo,
                  size_t maximo) {
  const std::string& t = Texto(no, caminho);
  if (!SoDigitos(t) || t.size() < minimo || t.size() > maximo)
    Recusa(Regra::formatoNumero, caminho, kMotivoFormato);
}

void Codigo(const NoXml& no, const std::string& caminho, Nomes lista,
            Regra regra = Regra::xmlMalFormado) {
  // The text must match exactly, so "1" is not "01". A reason is given only under the default
  // rule; with another, such as indRegra, it stays empty.
  if (!Contem(lista, Texto(no, caminho)))
    Recusa(regra, caminho, regra == Regra::xmlMalFormado ? kMotivoCodigo : "");
}

void Numero(const NoXml& no, const std::string& caminho) {
  const std::string& t = Texto(no, caminho);
  // The format is found by the element's own name, so a field passed here needs its row in
  // kFormatos; without one, only the leaf check in Texto applies.
  for (const FormatoNumero& f : kFormatos)
    if (f.nome == no.nome) {
      if (!LeNumeroLeiaute(t, f.inteiros, f.minDecimais, f.maxDecimais,
                           f.maxDecimais))
        Recusa(Regra::formatoNumero, caminho);
      return;
    }
}

void Cnpj(const NoXml& no, const std::string& caminho) {
  Digitos(no, caminho, {14});
  // The text can be read directly here, since Digitos has already refused attributes, children and
  // any other length.
  if (!CnpjValido(no.texto))
    Recusa(Regra::xmlMalFormado, caminho, kMotivoDigitos);
}

void Cpf(const NoXml& no, const std::string& caminho) {
  Digitos(no, caminho, {11});
  if (!CpfValido(no.texto))
    Recusa(Regra::xmlMalFormado, caminho, kMotivoDigitos);
}

// The element's children, if present, checked by `confere` in order.
template <typename F>
void Se(const NoXml* no, F confere) {
  // Opcional runs before this call, so the cursor has already moved past the element when confere
  // starts.
  if (no != nullptr) confere(*no);
}

void Ide(const NoXml& ide, const std::string& caminho) {
  Atributos(ide, caminho, {});
  // Sales and cancellations share this check, so a change to these lists affects both documents.
  Filhos f(ide, caminho, {"CNPJ", "signAC", "numeroCaixa"},
           {"cUF", "cNF", "mod", "nserieSAT", "nCFe", "dEmi", "hEmi", "cDV",
            "tpAmb", "assinaturaQRCODE"});
  Cnpj(f.Obrigatorio("CNPJ"), f.Caminho("CNPJ"));
  TextoDeTamanho(f.Obrigatorio("signAC"), f.Caminho("signAC"), 1, 344);
  Digitos(f.Obrigatorio("numeroCaixa"), f.Caminho("numeroCaixa"), {3});
  f.Fim();
}

void Emitente(const NoXml& emit) {
  Atributos(emit, "emit", {});
  Filhos f(emit, "emit", {"CNPJ", "IE", "IM", "cRegTribISSQN", "indRatISSQN"},
           {"xNome", "xFant", "enderEmit", "cRegTrib"});
  Cnpj(f.Obrigatorio("CNPJ"), f.Caminho("CNPJ"));
  DigitosEntre(f.Obrigatorio("IE"), f.Caminho("IE"), 2, 12);
  Se(f.Opcional("IM"),
     [&](const NoXml& n) { DigitosEntre(n, f.Caminho("IM"), 1, 15); });
  Se(f.Opcional("cRegTribISSQN"), [&](const NoXml& n) {
    Codigo(n, f.Caminho("cRegTribISSQN"), {"1", "2", "3", "4", "5"});
  });
  Codigo(f.Obrigatorio("indRatISSQN"), f.Caminho("indRatISSQN"), {"S", "N"});
  f.Fim();
}

void Destinatario(const NoXml& dest) {
  Atributos(dest, "dest", {});
  Filhos f(dest, "dest", {"CNPJ", "CPF", "xNome"});
  // An empty dest passes, as the buyer is optional. CNPJ and CPF exclude each other: once a CNPJ
  // is taken, a CPF after it is left for Fim to refuse. With an xName but no document number, the
  // last branch always refuses, because Opcional has just failed to find the CPF that Obrigatorio
  // asks for.
  if (const NoXml* n = f.Opcional("CNPJ"))
    Cnpj(*n, f.Caminho("CNPJ"));
  else if (const NoXml* c = f.Opcional("CPF"))
    Cpf(*c, f.Caminho("CPF"));
  else if (!f.Vazio())
    f.Obrigatorio("CPF");
  Se(f.Opcional("xNome"),
     [&](const NoXml& n) { TextoDeTamanho(n, f.Caminho("xNome"), 2, 60); });
  f.Fim();
}

void Entrega(const NoXml& entrega) {
  Atributos(entrega, "entrega", {});
  Filhos f(entrega, "entrega",
           {"xLgr", "nro", "xCpl", "xBairro", "xMun", "UF"});
  TextoDeTamanho(f.Obrigatorio("xLgr"), f.Caminho("xLgr"), 2, 60);
  TextoDeTamanho(f.Obrigatorio("nro"), f.Caminho("nro"), 1, 60);
  Se(f.Opcional("xCpl"),
     [&](const NoXml& n) { TextoDeTamanho(n, f.Caminho("xCpl"), 1, 60); });
  TextoDeTamanho(f.Obrigatorio("xBairro"), f.Caminho("xBairro"), 1, 60);
  TextoDeTamanho(f.Obrigatorio("xMun"), f.Caminho("xMun"), 2, 60);
  const NoXml& uf = f.Obrigatorio("UF");
  if (std::find(kUfs.begin(), kUfs.end(), Texto(uf, f.Caminho("UF"))) ==
      kUfs.end())
    Recusa(Regra::xmlMalFormado, f.Caminho("UF"), kMotivoCodigo);
  f.Fim();
}

void Produto(const NoXml& prod, const std::string& caminho) {
  Atributos(prod, caminho, {});
  Filhos f(prod, caminho,
           {"cProd", "cEAN", "xProd", "NCM", "CFOP", "uCom", "qCom", "vUnCom",
            "indRegra", "vDesc", "vOutro", "obsFiscoDet"},
           {"vProd", "vItem", "vRatDesc", "vRatAcr"});
  TextoDeTamanho(f.Obrigatorio("cProd"), f.Caminho("cProd"), 1, 60);
  Se(f.Opcional("cEAN"), [&](const NoXml& n) {
    Digitos(n, f.Caminho("cEAN"), {8, 12, 13, 14});
  });
  TextoDeTamanho(f.Obrigatorio("xProd"), f.Caminho("xProd"), 1, 120);
  Se(f.Opcional("NCM"), [&](const NoXml& n) {
    Digitos(n, f.Caminho("NCM"), {2, 8});
  });
  const NoXml& cfop = f.Obrigatorio("CFOP");
  Digitos(cfop, f.Caminho("CFOP"), {4});
  // The filling guide: an outgoing operation inside the state.
  if (cfop.texto[0] != '5') Recusa(Regra::cfopSaida, f.Caminho("CFOP"));
  TextoDeTamanho(f.Obrigatorio("uCom"), f.Caminho("uCom"), 1, 6);
  Numero(f.Obrigatorio("qCom"), f.Caminho("qCom"));
  Numero(f.Obrigatorio("vUnCom"), f.Caminho("vUnCom"));
  Codigo(f.Obrigatorio("indRegra"), f.Caminho("indRegra"), {"A", "T"},
         Regra::indRegra);
  Se(f.Opcional("vDesc"),
     [&](const NoXml& n) { Numero(n, f.Caminho("vDesc")); });
  Se(f.Opcional("vOutro"),
     [&](const NoXml& n) { Numero(n, f.Caminho("vOutro")); });
  const auto obs =
      f.Varios("obsFiscoDet", kMaisObservacoesFisco, f.Caminho("obsFiscoDet"));
  for (size_t i = 0; i < obs.size(); ++i) {
    const std::string onde =
        f.Caminho("obsFiscoDet[" + std::to_string(i + 1) + "]");
    Atributos(*obs[i], onde, {"xCampoDet"});
    const auto campo = obs[i]->Atributo("xCampoDet");
    if (!campo) Recusa(Regra::leiaute, onde + "/@xCampoDet");
    const size_t n = ContaCaracteres(*campo);
    if (n < 1 || n > 20)
      Recusa(Regra::xmlMalFormado, onde + "/@xCampoDet", kMotivoTamanho);
    Filhos g(*obs[i], onde, {"xTextoDet"});
    TextoDeTamanho(g.Obrigatorio("xTextoDet"), g.Caminho("xTextoDet"), 1, 60);
    g.Fim();
  }
  f.Fim();
}

// The one group inside ICMS, PIS or COFINS: an unknown one, or more than
// one, is 1250.
const NoXml& GrupoUnico(const NoXml& tributo, const std::string& caminho,
                        Nomes grupos) {
  Atributos(tributo, caminho, {});
  if (!tributo.texto.empty())
    Recusa(Regra::xmlMalFormado, caminho, kMotivoForaDoLeiaute);
  // The count must be exactly one, so an empty tax is refused too, and filhos[0] is read only
  // after this test. A Filhos cursor would not do here: it would refuse an unknown group as
  // xmlMalFormado instead of grupoImposto.
  if (tributo.filhos.size() != 1) Recusa(Regra::grupoImposto, caminho);
  const NoXml& g = tributo.filhos[0];
  if (!Contem(grupos, g.nome))
    Recusa(Regra::grupoImposto, caminho + "/" + g.nome);
  Atributos(g, caminho + "/" + g.nome, {});
  return g;
}

void Icms(const NoXml& icms, const std::string& caminho) {
  const NoXml& g =
      GrupoUnico(icms, caminho, {"ICMS00", "ICMS40", "ICMSSN102", "ICMSSN900"});
  // rfind limited to position 0 can match only at the start, which makes this a prefix test.
  const bool simples = g.nome.rfind("ICMSSN", 0) == 0;
  const bool aliquota = g.nome == "ICMS00" || g.nome == "ICMSSN900";
  const std::string_view cst = simples ? "CSOSN" : "CST";
  // Only the code name that belongs to the group is allowed, so a CST inside ICMSSN102 is refused
  // as outside the layout. pICMS is listed for all four groups; in the two without a rate it
  // passes here and is refused by Fim as leiaute.
  Filhos f(g, caminho + "/" + g.nome, {"Orig", cst, "pICMS"}, {"vICMS"});
  Codigo(f.Obrigatorio("Orig"), f.Caminho("Orig"),
         {"0", "1", "2", "3", "4", "5", "6", "7", "8"});
  const NoXml& c = f.Obrigatorio(cst);
  // GrupoUnico has limited the name to these four groups, so exactly one of the tests applies.
  if (g.nome == "ICMS00") Codigo(c, f.Caminho(cst), {"00", "20", "90"});
  if (g.nome == "ICMS40") Codigo(c, f.Caminho(cst), {"40", "41", "60"});
  if (g.nome == "ICMSSN102")
    Codigo(c, f.Caminho(cst), {"102", "300", "400", "500"});
  if (g.nome == "ICMSSN900") Codigo(c, f.Caminho(cst), {"900"});
  if (aliquota) Numero(f.Obrigatorio("pICMS"), f.Caminho("pICMS"));
  f.Fim();
}

// vBC and the rate, or qBCProd and vAliqProd.
void BaseOuQuantidade(Filhos& f, const std::string& taxa) {
  // The caller's cursor is advanced, so it goes on after the pair. The first child decides which
  // pair is expected: vBC followed by vAliqProd is refused for lack of the rate. When neither base
  // is next, the last branch always refuses, naming vBC.
  if (const NoXml* bc = f.Opcional("vBC")) {
    Numero(*bc, f.Caminho("vBC"));
    Numero(f.Obrigatorio(taxa), f.Caminho(taxa));
  } else if (const NoXml* q = f.Opcional("qBCProd")) {
    Numero(*q, f.Caminho("qBCProd"));
    Numero(f.Obrigatorio("vAliqProd"), f.Caminho("vAliqProd"));
  } else {
    f.Obrigatorio("vBC");
  }
}

// PIS or COFINS (`tributo`), and its ST group.
void PisCofins(const NoXml& no, const std::string& caminho,
               const std::string& tributo) {
  // With "PIS" the names become pPIS, vPIS, PISAliq and so on. The rate's name must be a row of
  // kFormatos for Numero to check it.
  const std::string taxa = "p" + tributo;
  const std::string valor = "v" + tributo;
  const std::string aliq = tributo + "Aliq", qtde = tributo + "Qtde",
                    nt = tributo + "NT", sn = tributo + "SN",
                    outr = tributo + "Outr";
  const NoXml& g = GrupoUnico(no, caminho, {aliq, qtde, nt, sn, outr});
  // The list is the union of what the five groups may hold, so a vBC inside PISNT is accepted as a
  // name and then refused by Fim as leiaute.
  Filhos f(g, caminho + "/" + g.nome,
           {"CST", "vBC", taxa, "qBCProd", "vAliqProd"}, {valor});
  const NoXml& cst = f.Obrigatorio("CST");
  const std::string onde = f.Caminho("CST");
  if (g.nome == aliq) {
    Codigo(cst, onde, {"01", "02", "05"});
    Numero(f.Obrigatorio("vBC"), f.Caminho("vBC"));
    Numero(f.Obrigatorio(taxa), f.Caminho(taxa));
  } else if (g.nome == qtde) {
    Codigo(cst, onde, {"03"});
    Numero(f.Obrigatorio("qBCProd"), f.Caminho("qBCProd"));
    Numero(f.Obrigatorio("vAliqProd"), f.Caminho("vAliqProd"));
  } else if (g.nome == nt) {
    Codigo(cst, onde, {"04", "06", "07", "08", "09"});
  } else if (g.nome == sn) {
    Codigo(cst, onde, {"49"});
  } else {
    // Only the Outr group is left here, and it alone lets the host choose between a rate and a
    // quantity.
    Codigo(cst, onde, {"99"});
    BaseOuQuantidade(f, taxa);
  }
  f.Fim();
}

void SubstituicaoTributaria(const NoXml& st, const std::string& caminho,
                            const std::string& tributo) {
  Atributos(st, caminho, {});
  const std::string taxa = "p" + tributo;
  // Unlike PIS and COFINS themselves, the ST element holds its fields directly, with no inner
  // group and no CST.
  Filhos f(st, caminho, {"vBC", taxa, "qBCProd", "vAliqProd"}, {"v" + tributo});
  BaseOuQuantidade(f, taxa);
  f.Fim();
}

void Issqn(const NoXml& issqn, const std::string& caminho) {
  Atributos(issqn, caminho, {});
  Filhos f(issqn, caminho,
           {"vDeducISSQN", "vAliq", "cMunFG", "cListServ", "cServTribMun",
            "cNatOp", "indIncFisc"},
           {"vBC", "vISSQN"});
  Numero(f.Obrigatorio("vDeducISSQN"), f.Caminho("vDeducISSQN"));
  Numero(f.Obrigatorio("vAliq"), f.Caminho("vAliq"));
  Se(f.Opcional("cMunFG"),
     [&](const NoXml& n) { Digitos(n, f.Caminho("cMunFG"), {7}); });
  Se(f.Opcional("cListServ"), [&](const NoXml& n) {
    const std::string& t = Texto(n, f.Caminho("cListServ"));
    // The size is tested first, which keeps t[2] and both substr calls within the text. "14.01"
    // passes; "1.401" has five characters too but its dot is in the wrong place.
    if (t.size() != 5 || t[2] != '.' || !SoDigitos(t.substr(0, 2)) ||
        !SoDigitos(t.substr(3)))
      Recusa(Regra::formatoNumero, f.Caminho("cListServ"), kMotivoFormato);
  });
  Se(f.Opcional("cServTribMun"), [&](const NoXml& n) {
    TextoDeTamanho(n, f.Caminho("cServTribMun"), 1, 20);
  });
  Codigo(f.Obrigatorio("cNatOp"), f.Caminho("cNatOp"),
         {"01", "02", "03", "04", "05", "06", "07", "08"});
  Codigo(f.Obrigatorio("indIncFisc"), f.Caminho("indIncFisc"), {"1", "2"});
  f.Fim();
}

void Imposto(const NoXml& imposto, const std::string& caminho) {
  Atributos(imposto, caminho, {});
  Filhos f(
      imposto, caminho,
      {"vItem12741", "ICMS", "PIS", "PISST", "COFINS", "COFINSST", "ISSQN"});
  Se(f.Opcional("vItem12741"),
     [&](const NoXml& n) { Numero(n, f.Caminho("vItem12741")); });
  const NoXml* icms = f.Opcional("ICMS");
  // ISSQN comes last in the layout, so the cursor cannot reach it yet; Filho looks it up by name
  // without moving the cursor.
  const bool temIssqn = imposto.Filho("ISSQN") != nullptr;
  // Equal flags mean both groups or neither, and an item must have exactly one. An ICMS that is
  // not in its place counts as absent here.
  if ((icms != nullptr) == temIssqn) Recusa(Regra::grupoImposto, caminho);
  if (icms) Icms(*icms, f.Caminho("ICMS"));
  PisCofins(f.Obrigatorio("PIS", Regra::grupoImposto), f.Caminho("PIS"), "PIS");
  Se(f.Opcional("PISST"), [&](const NoXml& n) {
    SubstituicaoTributaria(n, f.Caminho("PISST"), "PIS");
  });
  PisCofins(f.Obrigatorio("COFINS", Regra::grupoImposto), f.Caminho("COFINS"),
            "COFINS");
  Se(f.Opcional("COFINSST"), [&](const NoXml& n) {
    SubstituicaoTributaria(n, f.Caminho("COFINSST"), "COFINS");
  });
  if (temIssqn) Issqn(f.Obrigatorio("ISSQN"), f.Caminho("ISSQN"));
  f.Fim();
}

void Item(const NoXml& det, size_t numero) {
  const std::string caminho = "det[" + std::to_string(numero) + "]";
  Atributos(det, caminho, {"nItem"});
  // The number must be the item's position written plainly: the third det needs "3", and "03" or
  // no attribute at all is refused.
  if (det.Atributo("nItem") != std::to_string(numero))
    Recusa(Regra::numeroItem, caminho);
  Filhos f(det, caminho, {"prod", "imposto", "infAdProd"});
  Produto(f.Obrigatorio("prod"), f.Caminho("prod"));
  Imposto(f.Obrigatorio("imposto"), f.Caminho("imposto"));
  Se(f.Opcional("infAdProd"), [&](const NoXml& n) {
    TextoDeTamanho(n, f.Caminho("infAdProd"), 1, 500);
  });
  f.Fim();
}

void Total(const NoXml& total) {
  Atributos(total, "total", {});
  Filhos f(total, "total", {"DescAcrEntr", "vCFeLei12741"},
           {"ICMSTot", "ISSQNtot", "vCFe"});
  Se(f.Opcional("DescAcrEntr"), [&](const NoXml& da) {
    const std::string onde = f.Caminho("DescAcrEntr");
    Atributos(da, onde, {});
    Filhos g(da, onde, {"vDescSubtot", "vAcresSubtot"});
    const NoXml* desconto = g.Opcional("vDescSubtot");
    const NoXml* acrescimo = g.Opcional("vAcresSubtot");
    // Both or neither is refused, so an empty DescAcrEntr is not accepted. If the surcharge is
    // written before the discount, this test sees only the surcharge and g.Fim refuses the
    // discount as leiaute.
    if ((desconto == nullptr) == (acrescimo == nullptr))
      Recusa(Regra::descontoEAcrescimo, onde);
    Se(desconto, [&](const NoXml& n) { Numero(n, g.Caminho("vDescSubtot")); });
    Se(acrescimo,
       [&](const NoXml& n) { Numero(n, g.Caminho("vAcresSubtot")); });
    g.Fim();
  });
  Se(f.Opcional("vCFeLei12741"),
     [&](const NoXml& n) { Numero(n, f.Caminho("vCFeLei12741")); });
  f.Fim();
}

void Pagamentos(const NoXml& pgto) {
  Atributos(pgto, "pgto", {});
  Filhos f(pgto, "pgto", {"MP"}, {"vTroco"});
  const auto mps = f.Varios("MP", kMaisPagamentos, "pgto/MP");
  if (mps.empty()) Recusa(Regra::meioPagamento, "pgto/MP");
  for (size_t i = 0; i < mps.size(); ++i) {
    const std::string onde = "pgto/MP[" + std::to_string(i + 1) + "]";
    Atributos(*mps[i], onde, {});
    Filhos g(*mps[i], onde, {"cMP", "vMP", "cAdmC"});
    const NoXml& cmp = g.Obrigatorio("cMP", Regra::meioPagamento);
    if (std::find(kMeiosPagamento.begin(), kMeiosPagamento.end(),
                  Texto(cmp, g.Caminho("cMP"))) == kMeiosPagamento.end())
      Recusa(Regra::meioPagamento, g.Caminho("cMP"));
    Numero(g.Obrigatorio("vMP"), g.Caminho("vMP"));
    Se(g.Opcional("cAdmC"), [&](const NoXml& n) {
      const std::string& t = Texto(n, g.Caminho("cAdmC"));
      const int v = SoDigitos(t) && t.size() == 3 ? std::stoi(t) : 0;
      if (!((v >= 1 && v <= 34) || v == 999))
        Recusa(Regra::xmlMalFormado, g.Caminho("cAdmC"), kMotivoCodigo);
    });
    g.Fim();
  }
  f.Fim();
}

void InformacoesAdicionais(const NoXml& adic) {
  Atributos(adic, "infAdic", {});
  Filhos f(adic, "infAdic", {"infCpl"}, {"obsFisco"});
  Se(f.Opcional("infCpl"),
     [&](const NoXml& n) { TextoDeTamanho(n, f.Caminho("infCpl"), 1, 5000); });
  f.Fim();
}

// The root, with no attribute, holding infCFe alone (the signature is the
// device's).
const NoXml& Raiz(const NoXml& raiz, std::string_view nome) {
  if (raiz.nome != nome) Recusa(Regra::leiaute, std::string(nome));
  // Tested before the cursor is built, so a root without infCFe is refused as leiaute even when it
  // holds unknown children, which Filhos would refuse as xmlMalFormado.
  if (raiz.Filho("infCFe") == nullptr)
    Recusa(Regra::leiaute, std::string(nome) + "/infCFe");
  Atributos(raiz, raiz.nome, {});
  Filhos f(raiz, raiz.nome, {"infCFe"}, {"Signature"});
  const NoXml& inf = f.Obrigatorio("infCFe");
  f.Fim();
  return inf;
}

// An element that the host sends empty and the device fills.
void Vazio(const NoXml& no, const std::string& caminho, Nomes doSat) {
  Atributos(no, caminho, {});
  // Building the cursor is the whole check: with no name allowed to the host, any child is
  // refused, and so is text. No child can be left over, so Fim is not needed.
  Filhos f(no, caminho, {}, doSat);
}

}  // namespace

bool CnpjValido(std::string_view cnpj) {
  // Length and digits come first because the indexing and the arithmetic depend on them. The
  // second check digit is computed over 13 digits, the first check digit included, so its weights
  // start one higher and again end at 2.
  return cnpj.size() == 14 && SoDigitos(cnpj) &&
         DigitoModulo11(cnpj.substr(0, 12), 5, 9) == cnpj[12] &&
         DigitoModulo11(cnpj.substr(0, 13), 6, 9) == cnpj[13];
}

bool CpfValido(std::string_view cpf) {
  // Starting at 10 over nine digits and at 11 over ten, the weights reach 2 exactly at the last
  // digit, so the restart value never multiplies one.
  return cpf.size() == 11 && SoDigitos(cpf) &&
         DigitoModulo11(cpf.substr(0, 9), 10, 10) == cpf[9] &&
         DigitoModulo11(cpf.substr(0, 10), 11, 11) == cpf[10];
}

std::optional<RecusaDocumento> ConfereUtf8(std::string_view documento) {
  const auto declarada = CodificacaoDeclarada(documento);
  if (!declarada) return RecusaDocumento{Regra::xmlMalFormado, {}};
  if (!declarada->empty() && !MesmoTextoSemCaixa(*declarada, "UTF-8"))
    return RecusaDocumento{Regra::xmlMalFormado, *declarada,
                           kMotivoCodificacao};
  if (PrimeiroByteForaDeUtf8(documento) != std::string_view::npos)
    return RecusaDocumento{Regra::xmlMalFormado, {}, kMotivoUtf8};
  return std::nullopt;
}

std::optional<RecusaDocumento> ConfereLeiauteVenda(const NoXml& cfe) {
  try {
    const NoXml& inf = Raiz(cfe, "CFe");
    Atributos(inf, "infCFe", {"versaoDadosEnt"}, {"Id", "versao", "versaoSB"});
    const auto versao = inf.Atributo("versaoDadosEnt");
    if (versao != "0.07" && versao != "0.08")
      Recusa(Regra::xmlMalFormado, "infCFe/@versaoDadosEnt", kMotivoVersao);
    Filhos f(
        inf, "",
        {"ide", "emit", "dest", "entrega", "det", "total", "pgto", "infAdic"});
    Ide(f.Obrigatorio("ide"), "ide");
    Emitente(f.Obrigatorio("emit"));
    Destinatario(f.Obrigatorio("dest"));
    Se(f.Opcional("entrega"), Entrega);
    const auto dets = f.Varios("det", kMaisItens, "det");
    if (dets.empty()) {
      f.Obrigatorio("det", Regra::semItens);
    }
    for (size_t i = 0; i < dets.size(); ++i) Item(*dets[i], i + 1);
    Total(f.Obrigatorio("total"));
    Pagamentos(f.Obrigatorio("pgto"));
    Se(f.Opcional("infAdic"), InformacoesAdicionais);
    f.Fim();
  } catch (const Falta& falta) {
    return falta.recusa;
  }
  return std::nullopt;
}

std::optional<RecusaDocumento> ConfereLeiauteCancelamento(const NoXml& canc) {
  try {
    const NoXml& inf = Raiz(canc, "CFeCanc");
    Atributos(inf, "infCFe", {"chCanc"}, {"Id", "versao"});
    const auto chave = inf.Atributo("chCanc");
    if (!chave) Recusa(Regra::leiaute, "infCFe/chCanc");
    // 47 is "CFe" and the key's 44 digits. Only the form is checked here; AutorizaCancelamento
    // then compares the whole text with the sale's key.
    if (chave->size() != 47 || chave->compare(0, 3, "CFe") != 0 ||
        !SoDigitos(std::string_view(*chave).substr(3)))
      Recusa(Regra::formatoNumero, "infCFe/@chCanc", kMotivoFormato);
    Filhos f(inf, "", {"ide", "emit", "dest", "total", "infAdic"},
             {"dEmi", "hEmi"});
    Ide(f.Obrigatorio("ide"), "ide");
    // These three must be present though empty; AutorizaCancelamento writes its own versions of
    // them from the stored sale.
    Vazio(f.Obrigatorio("emit"), "emit",
          {"CNPJ", "xNome", "xFant", "enderEmit", "IE", "IM", "cRegTrib",
           "cRegTribISSQN", "indRatISSQN"});
    Vazio(f.Obrigatorio("dest"), "dest", {"CNPJ", "CPF", "xNome"});
    Vazio(f.Obrigatorio("total"), "total", {"vCFe"});
    Se(f.Opcional("infAdic"), InformacoesAdicionais);
    f.Fim();
  } catch (const Falta& falta) {
    return falta.recusa;
  }
  return std::nullopt;
}

}  // namespace satsim
