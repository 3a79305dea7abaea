/*
 * Gives names to the '|'-separated fields of a reply. The name lists are grouped by result-code
 * family, and NomeiaCampos picks among the ones it is given by field count alone. Those candidates
 * come from LayoutsDaFamilia or, for a stored reply, from LayoutsDaRespostaArmazenada, which reads
 * the family out of the reply itself. The layout spans point to constants that live as long as the
 * program, whereas the views from DivideCampos point into the caller's text.
 */
#include "layouts.h"

#include <array>

namespace satctl {

namespace {

using std::string_view_literals::operator""sv;

constexpr std::array kPadrao = {"numeroSessao"sv, "EEEEE"sv, "mensagem"sv,
                                "cod"sv, "mensagemSEFAZ"sv};

// Six fields, like kSeisComAviso and kLogs: the count cannot tell these three apart, so no family
// may list two of them.
constexpr std::array kAtivacao = {"numeroSessao"sv,  "EEEEE"sv,
                                  "mensagem"sv,      "cod"sv,
                                  "mensagemSEFAZ"sv, "CSR"sv};

// The sale's and the cancellation's first six fields: their failure layout,
// and AssociarAssinatura's success.
constexpr std::array kSeisComAviso = {"numeroSessao"sv, "EEEEE"sv,
                                      "CCCC"sv,         "mensagem"sv,
                                      "cod"sv,          "mensagemSEFAZ"sv};

constexpr std::array kVenda = {
    "numeroSessao"sv,  "EEEEE"sv,        "CCCC"sv,
    "mensagem"sv,      "cod"sv,          "mensagemSEFAZ"sv,
    "arquivoCFeSAT"sv, "timeStamp"sv,    "chaveConsulta"sv,
    "valorTotalCFe"sv, "CPFCNPJValue"sv, "assinaturaQRCODE"sv};

constexpr std::array kTeste = {
    "numeroSessao"sv, "EEEEE"sv,         "mensagem"sv,
    "cod"sv,          "mensagemSEFAZ"sv, "arquivoCFeBase64"sv,
    "timeStamp"sv,    "numDocFiscal"sv,  "chaveConsulta"sv};

constexpr std::array kStatus = {"numeroSessao"sv,    "EEEEE"sv,
                                "mensagem"sv,        "cod"sv,
                                "mensagemSEFAZ"sv,   "NSERIE"sv,
                                "TIPO_LAN"sv,        "LAN_IP"sv,
                                "LAN_MAC"sv,         "LAN_MASK"sv,
                                "LAN_GW"sv,          "LAN_DNS_1"sv,
                                "LAN_DNS_2"sv,       "STATUS_LAN"sv,
                                "NIVEL_BATERIA"sv,   "MT_TOTAL"sv,
                                "MT_USADA"sv,        "DH_ATUAL"sv,
                                "VER_SB"sv,          "VER_LAYOUT"sv,
                                "ULTIMO_CF_E_SAT"sv, "LISTA_INICIAL"sv,
                                "LISTA_FINAL"sv,     "DH_CFE"sv,
                                "DH_ULTIMA"sv,       "CERT_EMISSAO"sv,
                                "CERT_VENCIMENTO"sv, "ESTADO_OPERACAO"sv};

constexpr std::array kLogs = {"numeroSessao"sv,  "EEEEE"sv,
                              "mensagem"sv,      "cod"sv,
                              "mensagemSEFAZ"sv, "arquivoLog"sv};

constexpr std::array kErro = {"numeroSessao"sv, "EEEEE"sv, "mensagem"sv};

// Within a family the layouts must differ in field count, as the first match wins: 6 and 5 for
// activation, 12 and 6 for a sale, 28 and 5 for status.
const std::array<Layout, 1> kSoPadrao = {Layout(kPadrao)};
const std::array<Layout, 2> kFamiliaAtivacao = {Layout(kAtivacao),
                                                Layout(kPadrao)};
const std::array<Layout, 2> kFamiliaVenda = {Layout(kVenda),
                                             Layout(kSeisComAviso)};
const std::array<Layout, 2> kFamiliaTeste = {Layout(kTeste), Layout(kPadrao)};
const std::array<Layout, 2> kFamiliaStatus = {Layout(kStatus), Layout(kPadrao)};
const std::array<Layout, 2> kFamiliaAssociacao = {Layout(kSeisComAviso),
                                                  Layout(kPadrao)};
const std::array<Layout, 2> kFamiliaLogs = {Layout(kLogs), Layout(kPadrao)};

bool SaoDigitos(std::string_view t) {
  for (char c : t)
    if (c < '0' || c > '9') return false;
  return !t.empty();
}

}  // namespace

std::vector<std::string_view> DivideCampos(std::string_view resposta) {
  std::vector<std::string_view> campos;
  // The piece is stored before the end test, so the text after the last '|' counts even when
  // empty: "a|" gives "a" and "".
  for (;;) {
    const std::size_t barra = resposta.find('|');
    campos.push_back(resposta.substr(0, barra));
    if (barra == std::string_view::npos) return campos;
    resposta.remove_prefix(barra + 1);
  }
}

std::span<const Layout> LayoutsDaFamilia(int familia) {
  switch (familia) {
    case 4:
      return kFamiliaAtivacao;
    case 6:
    case 7:
      return kFamiliaVenda;
    case 9:
      return kFamiliaTeste;
    case 10:
      return kFamiliaStatus;
    case 13:
      return kFamiliaAssociacao;
    case 15:
      return kFamiliaLogs;
    case 5:
    case 8:
    case 11:
    case 12:
    case 14:
    case 16:
    case 17:
    case 18:
    case 19:
      return kSoPadrao;
    // The empty list makes NomeiaCampos fall back to the error layout or to numbered names.
    default:
      return {};
  }
}

int FamiliaDaResposta(std::string_view resposta) {
  const std::vector<std::string_view> campos = DivideCampos(resposta);
  // The count is tested first, since campos[1] exists only with two fields or more. "06000" gives
  // 0 * 10 + 6 = 6 and "10000" gives 10; the error code "9999" has four digits and gives 0.
  if (campos.size() < 2 || campos[1].size() != 5 || !SaoDigitos(campos[1]))
    return 0;
  return (campos[1][0] - '0') * 10 + (campos[1][1] - '0');
}

std::vector<Campo> NomeiaCampos(std::string_view resposta,
                                std::span<const Layout> layouts) {
  const std::vector<std::string_view> valores = DivideCampos(resposta);
  Layout escolhido;
  for (const Layout& l : layouts) {
    if (l.size() == valores.size()) {
      escolhido = l;
      break;
    }
  }
  // The size test also guards the read of valores[1]. The code is required besides the count, so
  // any other unmatched three-field reply gets numbered names.
  if (escolhido.empty() && valores.size() == kErro.size() &&
      valores[1] == "9999")
    escolhido = kErro;
  std::vector<Campo> campos;
  campos.reserve(valores.size());
  for (std::size_t i = 0; i < valores.size(); ++i) {
    // escolhido is either empty or exactly as long as valores, so the index stays in range. Names
    // and values are copied, so the result does not depend on the reply's storage.
    campos.push_back({escolhido.empty() ? "campo" + std::to_string(i + 1)
                                        : std::string(escolhido[i]),
                      std::string(valores[i])});
  }
  return campos;
}

std::span<const Layout> LayoutsDaRespostaArmazenada(std::string_view resposta,
                                                    int familiaPropria) {
  const int familia = FamiliaDaResposta(resposta);
  // With familiaPropria 8, a reply coded "08000" takes the five-field layout, while one coded
  // "06000" gets the sale's two layouts.
  if (familia == familiaPropria) return kSoPadrao;
  return LayoutsDaFamilia(familia);
}

}  // namespace satctl
