// The rules the device checks on a sale or cancellation document, each with
// the four-digit rejection code it puts in the reply's third field and the
// message that names it. A sale refused on its content answers 06010 (06004
// for the software house's CNPJ and signAC), a cancellation 07007 (07002 for
// a key that is not the last sale's); docs/simulator.md lists the same table.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace satsim {

enum class Regra {
  xmlMalFormado,
  leiaute,
  cnpjSoftwareHouse,
  assinaturaAc,
  cnpjEmitente,
  ieEmitente,
  semItens,
  numeroItem,
  formatoNumero,
  indRegra,
  cfopSaida,
  grupoImposto,
  descontoItem,
  descontoEAcrescimo,
  descontoSubtotal,
  meioPagamento,
  pagamentoInsuficiente,
  chaveCancelada,
  prazoCancelamento,
};

struct TextoRegra {
  Regra regra;
  std::string_view rejeicao;  // the third field
  std::string_view mensagem;  // followed by the element, when one is named
};

inline constexpr std::array<TextoRegra, 19> kRegras = {{
    {Regra::xmlMalFormado, "1999",
     "Rejei\xe7\xe3o: XML mal formado ou ileg\xed"
     "vel"},
    {Regra::leiaute, "1001",
     "Rejei\xe7\xe3o: elemento obrigat\xf3rio ausente ou fora do leiaute"},
    {Regra::cnpjSoftwareHouse, "1455",
     "Rejei\xe7\xe3o: CNPJ da software house difere do vinculado ao SAT"},
    {Regra::assinaturaAc, "1456",
     "Rejei\xe7\xe3o: signAC difere da assinatura vinculada ao SAT"},
    {Regra::cnpjEmitente, "1210",
     "Rejei\xe7\xe3o: CNPJ do emitente difere do CNPJ ativado no SAT"},
    {Regra::ieEmitente, "1211",
     "Rejei\xe7\xe3o: IE do emitente difere da IE do contribuinte"},
    {Regra::semItens, "1220", "Rejei\xe7\xe3o: CF-e sem itens (det)"},
    {Regra::numeroItem, "1221",
     "Rejei\xe7\xe3o: nItem fora da sequ\xea"
     "ncia 1, 2, 3..."},
    {Regra::formatoNumero, "1240",
     "Rejei\xe7\xe3o: valor fora do formato do leiaute"},
    {Regra::indRegra, "1241",
     "Rejei\xe7\xe3o: indRegra diferente de A (arredondamento) ou T "
     "(truncamento)"},
    {Regra::cfopSaida, "1242",
     "Rejei\xe7\xe3o: CFOP n\xe3o inicia com 5 (sa\xed"
     "da dentro do estado)"},
    {Regra::grupoImposto, "1250",
     "Rejei\xe7\xe3o: item sem grupo de imposto v\xe1lido (ICMS ou ISSQN, PIS "
     "e COFINS)"},
    {Regra::descontoItem, "1260",
     "Rejei\xe7\xe3o: desconto do item maior que vProd + vOutro"},
    {Regra::descontoEAcrescimo, "1270",
     "Rejei\xe7\xe3o: desconto e acr\xe9scimo sobre subtotal informados "
     "juntos"},
    {Regra::descontoSubtotal, "1271",
     "Rejei\xe7\xe3o: desconto sobre subtotal igual ou maior que a soma dos "
     "itens"},
    {Regra::meioPagamento, "1280",
     "Rejei\xe7\xe3o: meio de pagamento (MP) ausente ou cMP inv\xe1lido"},
    {Regra::pagamentoInsuficiente, "1282",
     "Rejei\xe7\xe3o: total pago menor que o valor do CF-e (vCFe)"},
    {Regra::chaveCancelada, "1411",
     "Rejei\xe7\xe3o: chCanc difere da chave do \xfaltimo CF-e"},
    {Regra::prazoCancelamento, "1412",
     "Rejei\xe7\xe3o: cancelamento fora do prazo de 30 minutos"},
}};

// The layout's faults that no rule of their own names.
inline constexpr char kMotivoCampoDoSat[] =
    "Rejei\xe7\xe3o: campo preenchido pelo SAT";
inline constexpr char kMotivoForaDoLeiaute[] =
    "Rejei\xe7\xe3o: elemento ou atributo fora do leiaute";
inline constexpr char kMotivoVersao[] =
    "Rejei\xe7\xe3o: vers\xe3o do leiaute n\xe3o atendida pelo SAT";
inline constexpr char kMotivoDigitos[] =
    "Rejei\xe7\xe3o: d\xedgitos verificadores inv\xe1lidos";
inline constexpr char kMotivoTamanho[] =
    "Rejei\xe7\xe3o: texto fora do tamanho do leiaute";
inline constexpr char kMotivoCodigo[] =
    "Rejei\xe7\xe3o: c\xf3"
    "digo fora da lista do leiaute";
inline constexpr char kMotivoOcorrencias[] =
    "Rejei\xe7\xe3o: ocorr\xea"
    "ncias al\xe9m do limite do leiaute";
// SEFAZ-SP's filling guide: the SAT takes UTF-8 alone.
inline constexpr char kMotivoCodificacao[] =
    "Rejei\xe7\xe3o: codifica\xe7\xe3o diferente de UTF-8 (o SAT s\xf3 "
    "aceita UTF-8)";
inline constexpr char kMotivoUtf8[] =
    "Rejei\xe7\xe3o: bytes fora de UTF-8 (o SAT s\xf3 aceita UTF-8)";
inline constexpr char kMotivoFormato[] =
    "Rejei\xe7\xe3o: campo fora do formato do leiaute";

constexpr const TextoRegra& TextoDaRegra(Regra r) {
  for (const TextoRegra& t : kRegras)
    if (t.regra == r) return t;
  return kRegras[0];
}

// A refusal of a document: the rule and, when there is one, the element
// (such as "det[2]/prod/qCom") that broke it.
struct RecusaDocumento {
  Regra regra = Regra::xmlMalFormado;
  std::string elemento;
  // What is wrong, when the rule's own text does not say it (the layout's
  // faults under 1999 and 1240); empty: the rule's text.
  std::string_view motivo = {};

  std::string_view Rejeicao() const { return TextoDaRegra(regra).rejeicao; }
  std::string Mensagem() const {
    std::string m(motivo.empty() ? TextoDaRegra(regra).mensagem : motivo);
    if (!elemento.empty()) m += ": " + elemento;
    return m;
  }
};

}  // namespace satsim
