// Just enough XML for a CF-e: finding an element by name inside a range and
// reading its text. No entities, no namespaces, no nesting of one name.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace satsim {

struct ElementoXml {
  size_t inicio = 0;            // the '<' of the start tag
  size_t fimAbertura = 0;       // just after the start tag's '>'
  size_t inicioFechamento = 0;  // the '<' of the end tag (fimAbertura if empty)
  size_t fim = 0;               // just after the end tag
};

// The first element of that name starting in [de, ate) and ending by `ate`.
std::optional<ElementoXml> AchaElemento(std::string_view xml,
                                        std::string_view nome, size_t de = 0,
                                        size_t ate = std::string_view::npos);

// The text of the first element of that name in [de, ate), trimmed.
std::optional<std::string> TextoElemento(std::string_view xml,
                                         std::string_view nome, size_t de = 0,
                                         size_t ate = std::string_view::npos);

// "<nome>texto</nome>".
std::string MontaElemento(std::string_view nome, std::string_view texto);

// The attribute text of a start tag: what stands between the name and '>'
// (or "/>"), without the leading blanks.
std::string AtributosElemento(std::string_view xml, const ElementoXml& e,
                              std::string_view nome);

// The value of attribute `nome` in an attribute text (name="value" or
// name='value'); none when it is not there.
std::optional<std::string> ValorAtributo(std::string_view atributos,
                                         std::string_view nome);

}  // namespace satsim
