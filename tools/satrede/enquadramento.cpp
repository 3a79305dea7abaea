/*
 * Judges from a request's Transfer-Encoding values whether its body's end can be known, flattening
 * them into one list of codings and checking chunked's place in it.
 */
#include "enquadramento.h"

#include <cctype>

namespace satrede {
namespace {

std::string_view Apara(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
    t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
    t.remove_suffix(1);
  return t;
}

// The cast matters: std::tolower is undefined for a negative char.
bool Chunked(std::string_view t) {
  constexpr std::string_view kChunked = "chunked";
  if (t.size() != kChunked.size()) return false;
  for (size_t i = 0; i < t.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(t[i])) != kChunked[i])
      return false;
  return true;
}

}  // namespace

Enquadramento ConfereEnquadramento(
    unsigned versao, const std::vector<std::string_view>& codificacoes,
    bool comprimento) {
  if (codificacoes.empty()) return Enquadramento::certo;
  if (versao < 11 || comprimento) return Enquadramento::malformado;
  // The codings in the order applied, empty list elements left out.
  std::vector<std::string_view> lista;
  // Several fields count as one list, in order: "gzip" then "chunked" reads like "gzip, chunked"
  // and gives naoImplementado, while "chunked, gzip" is malformado.
  for (std::string_view valor : codificacoes) {
    while (true) {
      const size_t virgula = valor.find(',');
      std::string_view item = valor.substr(0, virgula);
      // Parameters after ';' are dropped before comparing, so "chunked;x=1" counts as chunked.
      item = Apara(item.substr(0, item.find(';')));
      if (!item.empty()) lista.push_back(item);
      if (virgula == std::string_view::npos) break;
      valor.remove_prefix(virgula + 1);
    }
  }
  if (lista.empty() || !Chunked(lista.back())) return Enquadramento::malformado;
  lista.pop_back();
  // Looked for before other codings are reported, so "chunked, gzip, chunked" is malformado, not
  // naoImplementado.
  for (std::string_view c : lista)
    if (Chunked(c)) return Enquadramento::malformado;
  return lista.empty() ? Enquadramento::certo : Enquadramento::naoImplementado;
}

}  // namespace satrede
