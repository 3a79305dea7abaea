// A whole XML document read into a tree, for the documents the device checks
// and rebuilds. Text and attribute values stay as written (entities and
// Latin-1 bytes untouched); comments are dropped; mixed content (text beside
// child elements) is not taken.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace satsim {

struct NoXml {
  std::string nome;
  std::vector<std::pair<std::string, std::string>> atributos;
  std::vector<NoXml> filhos;
  std::string texto;  // trimmed; empty when the element has children

  // The first child of that name; null when there is none.
  const NoXml* Filho(std::string_view n) const;
  // Every child of that name, in order.
  std::vector<const NoXml*> Filhos(std::string_view n) const;
  // The text of the first child of that name; none when it is missing.
  std::optional<std::string> TextoFilho(std::string_view n) const;
  std::optional<std::string> Atributo(std::string_view n) const;
};

struct DocumentoXml {
  std::string prologo;  // "<?xml ...?>" as written, or empty
  NoXml raiz;
};

// Deepest nesting taken; a CF-e needs six levels.
inline constexpr int kMaiorProfundidadeXml = 32;

// None for a text that is not one well-formed element (with an optional
// prologue and comments around it) within kMaiorProfundidadeXml levels.
std::optional<DocumentoXml> LeXml(std::string_view texto);

// The element written back: attributes in double quotes, an element with
// neither text nor children as "<nome/>".
std::string EscreveXml(const NoXml& no);

// A leaf element.
NoXml Folha(std::string nome, std::string texto);

}  // namespace satsim
