// Element lookup bounded by its window.
#include "sim/documentos/xml_simples.h"

#include <gtest/gtest.h>

namespace satsim {
namespace {

// The window is [de, ate) in bytes of xml. nullopt means that no element was found, while "" means
// one that is there and empty.
struct CasoBusca {
  std::string nome;
  std::string xml;
  std::string elemento;
  size_t de;
  size_t ate;
  std::optional<std::string> texto;  // of the element found
};

void PrintTo(const CasoBusca& c, std::ostream* os) { *os << c.nome; }

class Busca : public testing::TestWithParam<CasoBusca> {};

TEST_P(Busca, SoDentroDaJanela) {
  const CasoBusca& c = GetParam();
  EXPECT_EQ(TextoElemento(c.xml, c.elemento, c.de, c.ate), c.texto);
}

// Two items; only the second has a discount.
const std::string kItens =
    "<det><prod><qCom>1</qCom></prod></det>"
    "<det><prod><qCom>2</qCom><vDesc>0.50</vDesc></prod></det>";
// 6 is the length of the closing det tag, so this is the offset just past the first item: the end
// of one window and the start of the next.
const size_t kFimPrimeiro = kItens.find("</det>") + 6;

// The closing tag must lie wholly inside the window: in FechamentoRenteAoFim it ends at offset 11,
// so a limit of 11 finds x, while 7, right before that tag, finds nothing. vDescSubtot does not
// match vDesc, and the spaces around " 2 " are removed.
INSTANTIATE_TEST_SUITE_P(
    Casos, Busca,
    testing::Values(
        CasoBusca{"Dentro", kItens, "qCom", 0, kFimPrimeiro, "1"},
        CasoBusca{"SoDepoisDoFim", kItens, "vDesc", 0, kFimPrimeiro,
                  std::nullopt},
        CasoBusca{"DaJanelaEmDiante", kItens, "vDesc", kFimPrimeiro,
                  std::string::npos, "0.50"},
        CasoBusca{"AntesDoInicio", kItens, "qCom", kFimPrimeiro,
                  std::string::npos, "2"},
        CasoBusca{"FechamentoAlemDoFim", "<a><b>x</b></a>", "b", 0, 7,
                  std::nullopt},
        CasoBusca{"FechamentoRenteAoFim", "<a><b>x</b></a>", "b", 0, 11, "x"},
        CasoBusca{"AberturaCortada", "<a><b>x</b></a>", "b", 0, 4,
                  std::nullopt},
        CasoBusca{"NomeCortado", "<a><vDescX>1</vDescX><vDesc>2</vDesc></a>",
                  "vDesc", 0, 7, std::nullopt},
        CasoBusca{"OutroNomeComOMesmoInicio",
                  "<a><vDescSubtot>1</vDescSubtot><vDesc> 2 </vDesc></a>",
                  "vDesc", 0, std::string::npos, "2"},
        CasoBusca{"Vazio", "<a><b/></a>", "b", 0, 7, ""},
        CasoBusca{"ComAtributos", "<a><b x=\"1\">y</b></a>", "b", 0,
                  std::string::npos, "y"}),
    [](const auto& i) { return i.param.nome; });

}  // namespace
}  // namespace satsim
