/*
 * Turns a Resultado into the text that satctl prints, in one of the three forms that Formata picks
 * from. The named and JSON forms deal with a port map first and return, so a map shows neither
 * fields nor status; otherwise they write the fields and then, when temStatus is set, the code and
 * message. The raw form hands back the stored bytes unconverted. FormataErroJson stands apart: it
 * takes UTF-8 text and does its own escaping.
 */
#include "formatacao.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "texto.h"

namespace satctl {

namespace {

constexpr char kRotuloCodigo[] = "CodigoErro";
constexpr char kRotuloMensagem[] = "mensagemErro";

// The value starts after largura + 2 characters whatever the label's length: with largura 12,
// CodigoErro (10) gets ':' and 3 spaces, mensagemErro (12) gets ':' and 1. largura must not be
// less than rotulo.size(), since the subtraction is unsigned. An empty value leaves no trailing
// spaces.
std::string Linha(const std::string& rotulo, const std::string& valor,
                  std::size_t largura) {
  std::string linha = rotulo + ":";
  if (!valor.empty())
    linha += std::string(largura - rotulo.size() + 1, ' ') + valor;
  return linha + "\n";
}

std::string TabelaMapa(const std::vector<EntradaMapa>& mapa) {
  const std::string cabecalhoSerie = "numeroSerie";
  std::size_t largura = cabecalhoSerie.size();
  std::vector<std::pair<std::string, std::string>> linhas;
  for (const EntradaMapa& e : mapa) {
    // Converted before measuring, because escaping can change a text's length and the padding
    // counts the converted one.
    linhas.emplace_back(TextoTerminal(e.numeroSerie), TextoTerminal(e.porta));
    largura = std::max(largura, linhas.back().first.size());
  }
  std::string saida = cabecalhoSerie +
                      std::string(largura - cabecalhoSerie.size() + 2, ' ') +
                      "porta\n";
  for (const auto& [serie, porta] : linhas)
    saida +=
        serie + std::string(largura - serie.size() + 2, ' ') + porta + "\n";
  return saida;
}

// ESTADO_OPERACAO's states by name, beside the number.
constexpr std::array<std::string_view, 5> kEstadosOperacao = {
    "desbloqueado", "bloqueado pela SEFAZ", "bloqueado pelo contribuinte",
    "bloqueado autonomamente", "bloqueado para desbloqueio pela SEFAZ"};

std::string ValorMostrado(const Campo& c) {
  std::string valor = TextoTerminal(c.valor);
  // The size and range tests keep the index within the five names: "2" becomes "2 (bloqueado pelo
  // contribuinte)", while "7" or an empty value gets no name.
  if (c.nome == "ESTADO_OPERACAO" && c.valor.size() == 1 && c.valor[0] >= '0' &&
      c.valor[0] <= '4')
    valor += " (" + std::string(kEstadosOperacao[c.valor[0] - '0']) + ")";
  return valor;
}

std::string Json(const std::string& latin1) {
  return "\"" + TextoJson(latin1) + "\"";
}

}  // namespace

std::string FormataNomes(const Resultado& r) {
  if (r.ehMapa) return TabelaMapa(r.mapa);
  std::size_t largura = 0;
  for (const Campo& c : r.campos) largura = std::max(largura, c.nome.size());
  // The status labels share the column with the fields, so they count towards the width; sizeof
  // includes the closing NUL, hence the - 1.
  if (r.temStatus)
    largura = std::max(
        {largura, sizeof kRotuloCodigo - 1, sizeof kRotuloMensagem - 1});
  std::string saida;
  for (const Campo& c : r.campos)
    saida += Linha(c.nome, ValorMostrado(c), largura);
  if (!r.temStatus) return saida;
  if (!r.campos.empty()) saida += "\n";
  saida += Linha(kRotuloCodigo, std::to_string(r.codigoErro), largura);
  // The message's lines one below the other, under its first.
  std::string_view mensagem = r.mensagemErro;
  if (!mensagem.empty() && mensagem.back() == '\n') mensagem.remove_suffix(1);
  std::string rotulo = kRotuloMensagem;
  // Runs at least once, so an empty message still prints its label. Clearing rotulo turns the
  // later lines into continuations, indented to where Linha starts a value.
  do {
    const std::size_t fim = mensagem.find('\n');
    const std::string_view parte = mensagem.substr(0, fim);
    if (rotulo.empty())
      saida += std::string(largura + 2, ' ') + TextoTerminal(parte) + "\n";
    else
      saida += Linha(rotulo, TextoTerminal(parte), largura);
    rotulo.clear();
    mensagem.remove_prefix(fim == std::string_view::npos ? mensagem.size()
                                                         : fim + 1);
  } while (!mensagem.empty());
  return saida;
}

std::string FormataBruto(const Resultado& r) { return r.bruto; }

std::string FormataJson(const Resultado& r) {
  std::string saida = "{";
  if (r.ehMapa) {
    saida += "\"portas\":[";
    for (std::size_t i = 0; i < r.mapa.size(); ++i) {
      if (i > 0) saida += ",";
      saida += "{\"numeroSerie\":" + Json(r.mapa[i].numeroSerie) +
               ",\"porta\":" + Json(r.mapa[i].porta) + "}";
    }
    return saida + "]}\n";
  }
  bool primeiro = true;
  const auto Membro = [&](const std::string& nome, const std::string& valor) {
    if (!primeiro) saida += ",";
    primeiro = false;
    saida += Json(nome) + ":" + valor;
  };
  // A numeric value goes in without quotes or checks, so it must already be a valid JSON number.
  for (const Campo& c : r.campos)
    Membro(c.nome, c.numerico ? c.valor : Json(c.valor));
  if (r.temStatus) {
    Membro(kRotuloCodigo, std::to_string(r.codigoErro));
    Membro(kRotuloMensagem, Json(r.mensagemErro));
  }
  return saida + "}\n";
}

std::string FormataErroJson(const std::string& utf8, int saida) {
  std::string texto;
  for (char ch : utf8) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the < 0x20 test; as
    // unsigned they are copied unchanged, which keeps UTF-8 sequences whole.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      texto += '\\';
      texto += ch;
    } else if (c < 0x20) {
      char escape[7];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      texto += escape;
    } else {
      texto += ch;
    }
  }
  return "{\"erro\":\"" + texto + "\",\"saida\":" + std::to_string(saida) +
         "}\n";
}

std::string Formata(const Resultado& r, Formato formato) {
  switch (formato) {
    case Formato::bruto:
      return FormataBruto(r);
    case Formato::json:
      return FormataJson(r);
    case Formato::nomes:
      break;
  }
  return FormataNomes(r);
}

}  // namespace satctl
