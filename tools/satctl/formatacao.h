// The output: the fields by name, the reply as it came (--bruto), or one
// JSON object (--json). Every text is converted from Latin-1 to UTF-8.
#pragma once

#include <string>

#include "resultado.h"

namespace satctl {

enum class Formato { nomes, bruto, json };

// One "name: value" line per field, aligned, then CodigoErro's code and
// message (its continuation lines indented); control characters escaped. A
// port map is a table of serial numbers and ports.
std::string FormataNomes(const Resultado& resultado);

// The reply's bytes exactly as they came (Latin-1 as the library gives it),
// without a line end: the caller writes them with EscreveBytes.
std::string FormataBruto(const Resultado& resultado);

// {"<name>":"<value>",...,"CodigoErro":<code>,"mensagemErro":"<text>"}; a
// port map is {"portas":[{"numeroSerie":"...","porta":"..."},...]}.
std::string FormataJson(const Resultado& resultado);

std::string Formata(const Resultado& resultado, Formato formato);

// An error before any command ran, for --json: {"erro":"<text>","saida":N}
// on one line; `utf8` is satctl's own text.
std::string FormataErroJson(const std::string& utf8, int saida);

}  // namespace satctl
