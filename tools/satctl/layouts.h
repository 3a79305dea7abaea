// The reply layouts that hosts parse, field by field, per result-code family,
// and the naming of a reply's fields by them.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace satctl {

// One reply layout: the names of its fields, in order.
using Layout = std::span<const std::string_view>;

// A named value for the output; `numerico` values are JSON numbers.
struct Campo {
  std::string nome;
  std::string valor;
  bool numerico = false;
};

// The reply split on '|': n separators give n + 1 fields (an empty reply is
// one empty field), as hosts count them.
std::vector<std::string_view> DivideCampos(std::string_view resposta);

// The layouts a command of `familia` (8 for ConsultarSAT) answers in:
// success first, then its failure layout. Empty for an unknown family.
std::span<const Layout> LayoutsDaFamilia(int familia);

// The family that a reply's result code (its second field, five digits)
// names; 0 when the field is not five digits.
int FamiliaDaResposta(std::string_view resposta);

// The fields named by the first layout with the reply's field count; else,
// for the library's error reply "<session>|9999|<message>", by its own
// names; else numbered "campo1", "campo2", ...
std::vector<Campo> NomeiaCampos(std::string_view resposta,
                                std::span<const Layout> layouts);

// For the commands whose reply is a stored one (ConsultarNumeroSessao,
// ConsultarUltimaSessaoFiscal): the layouts of the family its own result
// code names, the standard one for `familiaPropria` itself.
std::span<const Layout> LayoutsDaRespostaArmazenada(std::string_view resposta,
                                                    int familiaPropria);

}  // namespace satctl
