/*
 * Searches XML as flat text and hands back byte positions instead of building a tree. AchaElemento
 * locates the tags; TextoElemento and AtributosElemento cut text out between its positions, and
 * ValorAtributo then picks one value from the attribute text. The positions count from the start
 * of the same xml they were found in, even when the search was limited to a range.
 */
#include "sim/documentos/xml_simples.h"

#include <algorithm>

namespace satsim {

namespace {

bool Branco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::optional<ElementoXml> AchaElemento(std::string_view xml,
                                        std::string_view nome, size_t de,
                                        size_t ate) {
  // Every search stays inside [de, ate): an element that a parent lacks is
  // looked for up to the parent's end, not the document's.
  const std::string_view janela = xml.substr(0, std::min(ate, xml.size()));
  const std::string abertura = "<" + std::string(nome);
  const std::string fechamento = "</" + std::string(nome) + ">";
  // A candidate whose name is only a prefix is passed over and the search resumes one character
  // later. A tag left unfinished inside the window ends the search with none.
  for (size_t p = janela.find(abertura, de); p != std::string_view::npos;
       p = janela.find(abertura, p + 1)) {
    const size_t depois = p + abertura.size();
    if (depois >= janela.size()) return std::nullopt;
    const char c = janela[depois];
    // Without this check a search for "prod" would stop at "<produto>".
    if (c != '>' && c != '/' && !Branco(c)) continue;
    const size_t gt = janela.find('>', depois);
    if (gt == std::string_view::npos) return std::nullopt;
    ElementoXml e;
    e.inicio = p;
    e.fimAbertura = gt + 1;
    if (janela[gt - 1] == '/') {
      // "<a/>" has no end tag: both positions fall just after it, so its text has length 0.
      e.inicioFechamento = e.fim = e.fimAbertura;
      return e;
    }
    const size_t f = janela.find(fechamento, e.fimAbertura);
    if (f == std::string_view::npos) return std::nullopt;
    e.inicioFechamento = f;
    e.fim = f + fechamento.size();
    return e;
  }
  return std::nullopt;
}

// None means the element is absent; an empty or blank element gives an empty string. Child tags
// come back as raw text.
std::optional<std::string> TextoElemento(std::string_view xml,
                                         std::string_view nome, size_t de,
                                         size_t ate) {
  const auto e = AchaElemento(xml, nome, de, ate);
  if (!e) return std::nullopt;
  std::string_view t =
      xml.substr(e->fimAbertura, e->inicioFechamento - e->fimAbertura);
  while (!t.empty() && Branco(t.front())) t.remove_prefix(1);
  while (!t.empty() && Branco(t.back())) t.remove_suffix(1);
  return std::string(t);
}

std::string MontaElemento(std::string_view nome, std::string_view texto) {
  std::string e;
  // The 5 counts the characters of "<", ">", "</" and ">".
  e.reserve(2 * nome.size() + texto.size() + 5);
  e.append("<").append(nome).append(">").append(texto);
  e.append("</").append(nome).append(">");
  return e;
}

std::string AtributosElemento(std::string_view xml, const ElementoXml& e,
                              std::string_view nome) {
  // Skips the '<' and the name, so e must have been found in this xml under this same nome.
  size_t de = e.inicio + 1 + nome.size();
  size_t ate = e.fimAbertura - 1;  // the '>'
  if (ate > de && xml[ate - 1] == '/') --ate;
  while (de < ate && Branco(xml[de])) ++de;
  while (ate > de && Branco(xml[ate - 1])) --ate;
  return std::string(xml.substr(de, ate - de));
}

// Reads the attributes from left to right, so a malformed one before the wanted name gives none.
std::optional<std::string> ValorAtributo(std::string_view atributos,
                                         std::string_view nome) {
  size_t i = 0;
  while (i < atributos.size()) {
    while (i < atributos.size() && Branco(atributos[i])) ++i;
    const size_t inicioNome = i;
    while (i < atributos.size() && atributos[i] != '=' && !Branco(atributos[i]))
      ++i;
    const std::string_view n = atributos.substr(inicioNome, i - inicioNome);
    while (i < atributos.size() && Branco(atributos[i])) ++i;
    if (i >= atributos.size() || atributos[i] != '=') return std::nullopt;
    ++i;
    while (i < atributos.size() && Branco(atributos[i])) ++i;
    if (i >= atributos.size() || (atributos[i] != '"' && atributos[i] != '\''))
      return std::nullopt;
    const char aspas = atributos[i++];
    // The value ends at the same kind of quote that opened it; the other kind may stand inside.
    const size_t fim = atributos.find(aspas, i);
    if (fim == std::string_view::npos) return std::nullopt;
    // Names are compared only where an attribute starts, so a="Id=1" does not answer a search for
    // Id.
    if (n == nome) return std::string(atributos.substr(i, fim - i));
    i = fim + 1;
  }
  return std::nullopt;
}

}  // namespace satsim
