// A whole XML document read into a tree, for the documents the device checks
// and rebuilds. The reader takes only well-formed XML 1.0 in UTF-8 (the
// default) or ISO-8859-1 (declared in the prologue): every character a legal
// one, every reference a defined entity or a legal character, names in their
// form, no attribute twice, namespace prefixes declared, no DOCTYPE. Texts
// and attribute values come out decoded, in UTF-8, texts trimmed; comments
// and processing instructions are dropped; mixed content (text beside child
// elements) is not taken. It runs in time linear in the document.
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
  std::string texto;  // UTF-8, trimmed; empty when the element has children

  // The first child of that name; null when there is none.
  const NoXml* Filho(std::string_view n) const;
  // Every child of that name, in order.
  std::vector<const NoXml*> Filhos(std::string_view n) const;
  // The text of the first child of that name; none when it is missing.
  std::optional<std::string> TextoFilho(std::string_view n) const;
  std::optional<std::string> Atributo(std::string_view n) const;
};

enum class Codificacao { utf8, latin1 };

struct DocumentoXml {
  std::string prologo;  // "<?xml ...?>" as written, or empty
  Codificacao codificacao = Codificacao::utf8;
  NoXml raiz;
};

// Deepest nesting taken; a CF-e needs six levels.
inline constexpr int kMaiorProfundidadeXml = 32;

// None for a text that is not one well-formed element (with an optional
// prologue, comments and processing instructions around it) within
// kMaiorProfundidadeXml levels.
std::optional<DocumentoXml> LeXml(std::string_view texto);

// The encoding that the text's XML declaration names (after a UTF-8 byte
// order mark), as written; empty when there is no declaration or it names
// none; none when the declaration is malformed.
std::optional<std::string> CodificacaoDeclarada(std::string_view texto);

// Where the first byte that is not part of a valid UTF-8 sequence lies;
// npos when every byte is.
size_t PrimeiroByteForaDeUtf8(std::string_view bytes);

// ASCII letters compared without case.
bool MesmoTextoSemCaixa(std::string_view a, std::string_view b);

// The element written in the document's encoding: attributes sorted by name
// in double quotes, texts escaped as the canonical form escapes them, an
// element with neither text nor children as "<nome/>"; in ISO-8859-1 a
// character beyond it as a character reference.
std::string EscreveXml(const NoXml& no,
                       Codificacao codificacao = Codificacao::utf8);

// The element in Canonical XML 1.0 (without comments), UTF-8: what a
// verifier digests after the C14N transform, for an element with no
// namespace in scope but the ones its own attributes declare.
std::string EscreveCanonico(const NoXml& no);

// The number of characters of a UTF-8 text.
size_t ContaCaracteres(std::string_view utf8);

// A leaf element.
NoXml Folha(std::string nome, std::string texto);

}  // namespace satsim
