/*
 * Parses the bytes of an XML document into a tree of NoXml and writes such a tree back as compact
 * or canonical text. LeXml strips the byte order mark, reads the declaration to pick the encoding,
 * has Normaliza turn the rest into checked UTF-8 with LF line ends, and gives that to Leitor, a
 * recursive-descent parser. The order matters: Leitor and the writers rely on valid UTF-8 and do
 * not check it again. Comments, processing instructions and the blanks around child elements are
 * not kept, and an element read here holds either text or children. A parse failure comes back as
 * an empty optional, without position or reason.
 */
#include "sim/documentos/arvore_xml.h"

#include <algorithm>
#include <cstdint>

namespace satsim {

namespace {

bool Branco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool Letra(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool Digito(char c) { return c >= '0' && c <= '9'; }

// A name's first character and the ones after it. Characters beyond ASCII
// (already checked as UTF-8) are taken in both places.
bool InicioNome(char c) {
  // The cast matters where char is signed: a byte such as 0xC3 would be negative there and fail
  // the comparison.
  return Letra(c) || c == '_' || c == ':' ||
         static_cast<unsigned char>(c) >= 0x80;
}
bool CaractereNome(char c) {
  return InicioNome(c) || Digito(c) || c == '-' || c == '.';
}

// A character XML 1.0 allows.
bool CaractereXml(uint32_t c) {
  // Zero, the surrogates, 0xFFFE and 0xFFFF fall outside these ranges. Normaliza applies this to
  // raw characters and Referencia to decoded ones, so "&#0;" is refused too.
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Expects a code point up to 0x10FFFF; a larger one is not caught here.
void AcrescentaUtf8(uint32_t c, std::string* s) {
  if (c < 0x80) {
    s->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // The shift binds tighter than the OR. For 0xE7 the lead byte is 0xC0 | 3 = 0xC3 and the next
    // is 0x80 | 0x27 = 0xA7.
    s->push_back(static_cast<char>(0xC0 | c >> 6));
    s->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    s->push_back(static_cast<char>(0xE0 | c >> 12));
    s->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    s->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    s->push_back(static_cast<char>(0xF0 | c >> 18));
    s->push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
    s->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    s->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The code point at t[*i] (valid UTF-8 assumed), advancing *i.
uint32_t LeUtf8(std::string_view t, size_t* i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(t[k]); };
  const unsigned char p = b(*i);
  if (p < 0x80) return t[(*i)++];
  // Here n counts the bytes after the lead, so the mask 0x3F >> n keeps 5, 4 or 3 bits of the lead
  // for n = 1, 2 or 3.
  const int n = p >= 0xF0 ? 3 : p >= 0xE0 ? 2 : 1;
  uint32_t c = p & (0x3F >> n);
  for (int k = 1; k <= n; ++k) c = c << 6 | (b(*i + k) & 0x3F);
  *i += n + 1;
  return c;
}

// The length of the UTF-8 sequence at b[i], with its code point in *c; 0
// when it is not valid UTF-8 (truncated, overlong, a surrogate, beyond
// U+10FFFF).
size_t LeSequenciaUtf8(std::string_view b, size_t i, uint32_t* c) {
  const unsigned char p = static_cast<unsigned char>(b[i]);
  size_t n;
  if (p < 0x80) {
    *c = p;
    return 1;
  }
  // 0xC0 and 0xC1 could only start overlong forms and 0xF5 upwards would pass U+10FFFF. A stray
  // continuation byte (0x80 to 0xBF) is no lead either.
  if (p >= 0xC2 && p <= 0xDF)
    n = 2;
  else if (p >= 0xE0 && p <= 0xEF)
    n = 3;
  else if (p >= 0xF0 && p <= 0xF4)
    n = 4;
  else
    return 0;
  if (b.size() - i < n) return 0;
  // Unlike in LeUtf8, n is the whole length here, hence the mask 0x7F: n = 2 leaves 0x1F.
  uint32_t v = p & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    const unsigned char q = static_cast<unsigned char>(b[i + k]);
    if ((q & 0xC0) != 0x80) return 0;
    v = v << 6 | (q & 0x3F);
  }
  // The lead byte alone does not rule these out: E0 80 80 decodes to 0, below 0x800, and F4 90 80
  // 80 to 0x110000.
  if ((n == 3 && v < 0x800) || (n == 4 && (v < 0x10000 || v > 0x10FFFF)) ||
      (v >= 0xD800 && v <= 0xDFFF))
    return 0;
  *c = v;
  return n;
}

// The document in UTF-8 with line ends made LF, or none when a byte
// sequence is not valid UTF-8 or a character is not one XML allows.
std::optional<std::string> Normaliza(std::string_view bytes, Codificacao cod) {
  std::string s;
  // Room for some Latin-1 characters growing to two bytes; a guess at capacity, not a limit.
  s.reserve(bytes.size() + bytes.size() / 8);
  for (size_t i = 0; i < bytes.size();) {
    // In Latin-1 the byte is the code point already, so only UTF-8 needs decoding.
    uint32_t c = static_cast<unsigned char>(bytes[i]);
    size_t n = 1;
    if (c >= 0x80 && cod == Codificacao::utf8) {
      n = LeSequenciaUtf8(bytes, i, &c);
      if (n == 0) return std::nullopt;
    }
    if (!CaractereXml(c)) return std::nullopt;
    i += n;
    // Both CR LF and a lone CR give one LF: "a\r\nb\rc" becomes "a\nb\nc". A CR written as "&#xD;"
    // survives, since references are decoded later, in Leitor.
    if (c == '\r') {
      s.push_back('\n');
      if (i < bytes.size() && bytes[i] == '\n') ++i;
      continue;
    }
    if (cod == Codificacao::utf8)
      s.append(bytes.substr(i - n, n));
    else
      AcrescentaUtf8(c, &s);
  }
  return s;
}

// An encoding's name as a declaration may give it: a letter, then letters,
// digits, '.', '_' and '-'; at most 40 characters, as the registered names
// are.
bool NomeCodificacao(std::string_view n) {
  return !n.empty() && n.size() <= 40 && Letra(n[0]) &&
         std::all_of(n.begin(), n.end(), [](char c) {
           return Letra(c) || Digito(c) || c == '.' || c == '_' || c == '-';
         });
}

// The XML declaration at the very start, if any: its length and the encoding
// it names (empty when it names none). False for a declaration that is
// malformed.
bool LeDeclaracao(std::string_view t, size_t* tamanho,
                  std::string_view* codificacao) {
  *tamanho = 0;
  *codificacao = {};
  // The blank after "<?xml" tells a declaration from an instruction such as "<?xml-stylesheet".
  // That one is left, with length 0, for Leitor to read.
  if (t.substr(0, 5) != "<?xml" || t.size() < 6 || !Branco(t[5])) return true;
  const size_t fim = t.find("?>");
  if (fim == std::string_view::npos) return false;
  size_t i = 5;
  const std::string_view nomes[] = {"version", "encoding", "standalone"};
  size_t proximo = 0;
  while (i < fim) {
    const size_t antes = i;
    while (i < fim && Branco(t[i])) ++i;
    if (i == fim) break;
    // No blank was skipped since the last value, as in version="1.0"encoding="UTF-8".
    if (i == antes) return false;
    const size_t inicio = i;
    while (i < fim && Letra(t[i])) ++i;
    const std::string_view nome = t.substr(inicio, i - inicio);
    while (i < fim && Branco(t[i])) ++i;
    if (i >= fim || t[i] != '=') return false;
    ++i;
    while (i < fim && Branco(t[i])) ++i;
    if (i >= fim || (t[i] != '"' && t[i] != '\'')) return false;
    const size_t fecha = t.find(t[i], i + 1);
    // fim is the first "?>", even one inside quotes, so a value containing "?>" ends up refused
    // here.
    if (fecha == std::string_view::npos || fecha > fim) return false;
    const std::string_view valor = t.substr(i + 1, fecha - i - 1);
    i = fecha + 1;
    // Searching from proximo onwards enforces both order and no repeats, while letting encoding be
    // skipped. After standalone proximo is 3, so a later encoding finds nothing and is refused.
    size_t qual = proximo;
    while (qual < 3 && nomes[qual] != nome) ++qual;
    if (qual == 3 || (proximo == 0 && qual != 0)) return false;
    proximo = qual + 1;
    if (qual == 0 && valor != "1.0") return false;
    if (qual == 1) {
      if (!NomeCodificacao(valor)) return false;
      *codificacao = valor;
    }
    if (qual == 2 && valor != "yes" && valor != "no") return false;
  }
  // Only blanks stood between "<?xml" and "?>": the version is mandatory.
  if (proximo == 0) return false;
  *tamanho = fim + 2;
  return true;
}

// Returns a view into the same characters, so the result lives no longer than what it was cut
// from.
std::string_view Apara(std::string_view t) {
  while (!t.empty() && Branco(t.front())) t.remove_prefix(1);
  while (!t.empty() && Branco(t.back())) t.remove_suffix(1);
  return t;
}

// Each method starts at i_ and moves it past what it read. After a false, i_ and the tree are left
// half done, so a reader serves one document and is not resumed.
class Leitor {
 public:
  explicit Leitor(std::string_view t) : t_(t) {}

  // One root, with nothing but blanks, comments and instructions around it. A DOCTYPE is refused:
  // Diversos stops at its "<!" and Elemento then finds no name after '<'.
  bool Documento(NoXml* raiz) {
    if (!Diversos()) return false;
    if (!Elemento(raiz, 1)) return false;
    return Diversos() && i_ == t_.size();
  }

 private:
  // i_ must not pass the end of the text, or substr throws. At the end itself the piece is empty
  // and the comparison just fails.
  bool Tem(std::string_view s) const { return t_.substr(i_, s.size()) == s; }

  void PulaBrancos() {
    while (i_ < t_.size() && Branco(t_[i_])) ++i_;
  }

  // "<!--" already seen: the comment, with no "--" inside.
  bool Comentario() {
    // Starting after the four opening characters keeps "<!-->" from closing itself. The first "--"
    // found has to be the closing one, so "<!-- a -- b -->" fails.
    const size_t fim = t_.find("--", i_ + 4);
    if (fim == std::string_view::npos || t_.substr(fim, 3) != "-->")
      return false;
    i_ = fim + 3;
    return true;
  }

  // "<?" already seen: a processing instruction whose target is not "xml".
  bool Instrucao() {
    i_ += 2;
    const size_t inicio = i_;
    if (!Nome(nullptr)) return false;
    // The real declaration was cut off before Leitor got the text, so an "xml" target, in any
    // letter case, is misplaced here.
    if (MesmoTextoSemCaixa(t_.substr(inicio, i_ - inicio), "xml")) return false;
    const size_t fim = t_.find("?>", i_);
    if (fim == std::string_view::npos) return false;
    // Either "?>" follows the target at once or a blank separates it from the data.
    if (fim > i_ && !Branco(t_[i_])) return false;
    i_ = fim + 2;
    return true;
  }

  // Blanks, comments and processing instructions outside the root.
  bool Diversos() {
    for (;;) {
      PulaBrancos();
      if (Tem("<!--")) {
        if (!Comentario()) return false;
      } else if (Tem("<?")) {
        if (!Instrucao()) return false;
      } else {
        return true;
      }
    }
  }

  // A name with at most one ':', neither first nor last.
  bool Nome(std::string* nome) {
    // i_ moves past the characters even when the colon rule then refuses the name. The part after
    // the colon must itself start like a name: "a:1b" fails.
    const size_t de = i_;
    if (i_ >= t_.size() || !InicioNome(t_[i_])) return false;
    while (i_ < t_.size() && CaractereNome(t_[i_])) ++i_;
    const std::string_view n = t_.substr(de, i_ - de);
    const size_t dois = n.find(':');
    if (dois != std::string_view::npos &&
        (dois == 0 || dois + 1 == n.size() ||
         n.find(':', dois + 1) != std::string_view::npos ||
         !InicioNome(n[dois + 1])))
      return false;
    // Instrucao passes null, as it needs the position and not a copy.
    if (nome) nome->assign(n);
    return true;
  }

  // '&' at i_: a named entity or a character reference, appended decoded.
  bool Referencia(std::string* saida) {
    const size_t fim = t_.find(';', i_);
    // Twelve characters are enough for the longest form accepted below, "&#x" with eight digits; a
    // bare '&' far from any ';' is refused.
    if (fim == std::string_view::npos || fim - i_ > 12) return false;
    const std::string_view e = t_.substr(i_ + 1, fim - i_ - 1);
    i_ = fim + 1;
    static constexpr std::pair<std::string_view, char> kEntidades[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [nome, c] : kEntidades)
      if (e == nome) {
        saida->push_back(c);
        return true;
      }
    // With DOCTYPE refused no document can define entities, so a name outside the table is an
    // error.
    if (e.size() < 2 || e[0] != '#') return false;
    const bool hexa = e[1] == 'x';
    const std::string_view digitos = e.substr(hexa ? 2 : 1);
    // Eight digits keep c within 32 bits even in hexadecimal (0xFFFFFFFF), so the sum cannot wrap
    // around into an allowed character.
    if (digitos.empty() || digitos.size() > 8) return false;
    uint32_t c = 0;
    for (char d : digitos) {
      int v;
      if (Digito(d))
        v = d - '0';
      else if (hexa && d >= 'a' && d <= 'f')
        v = d - 'a' + 10;
      else if (hexa && d >= 'A' && d <= 'F')
        v = d - 'A' + 10;
      else
        return false;
      // For "&#xE7;" this gives 14, then 14 * 16 + 7 = 231, appended as C3 A7.
      c = c * (hexa ? 16 : 10) + static_cast<uint32_t>(v);
    }
    if (!CaractereXml(c)) return false;
    AcrescentaUtf8(c, saida);
    return true;
  }

  // Namespace prefixes in scope: those declared by the open elements.
  bool PrefixoDeclarado(std::string_view prefixo) const {
    // The xml prefix is bound by the namespace standard without a declaration. Only the presence
    // of a prefix is checked, not the URI it stands for.
    if (prefixo.empty() || prefixo == "xml") return true;
    return std::find(prefixos_.begin(), prefixos_.end(), prefixo) !=
           prefixos_.end();
  }
  static std::string_view Prefixo(std::string_view nome) {
    const size_t dois = nome.find(':');
    return dois == std::string_view::npos ? std::string_view{}
                                          : nome.substr(0, dois);
  }

  // Stops at '/' or '>' without consuming it, leaving Conteudo to tell an empty element from one
  // with content.
  bool Atributos(NoXml* no) {
    for (;;) {
      const size_t antes = i_;
      PulaBrancos();
      if (i_ >= t_.size()) return false;
      if (t_[i_] == '/' || t_[i_] == '>') return true;
      if (i_ == antes) return false;  // attributes are separated by blanks
      std::string nome;
      if (!Nome(&nome)) return false;
      PulaBrancos();
      if (i_ >= t_.size() || t_[i_] != '=') return false;
      ++i_;
      PulaBrancos();
      if (i_ >= t_.size() || (t_[i_] != '"' && t_[i_] != '\'')) return false;
      const char aspas = t_[i_++];
      std::string valor;
      for (;;) {
        if (i_ >= t_.size() || t_[i_] == '<') return false;
        const char c = t_[i_];
        if (c == aspas) break;
        if (c == '&') {
          if (!Referencia(&valor)) return false;
          // The decoded character skips the tests below, so "&quot;" does not end the value and
          // "&#xA;" stays a line feed.
          continue;
        }
        // A tab or line end typed in a value becomes a blank, as XML's attribute normalization
        // asks. CR is already gone by now.
        valor.push_back(c == '\t' || c == '\n' ? ' ' : c);
        ++i_;
      }
      ++i_;
      // An empty value would undeclare a prefix, which is not allowed; xmlns="" has no prefix and
      // passes.
      if (nome == "xmlns:xmlns" || nome == "xmlns:" ||
          (Prefixo(nome) == "xmlns" && valor.empty()))
        return false;
      no->atributos.emplace_back(std::move(nome), std::move(valor));
    }
  }

  // No attribute twice: sorted names side by side, so that a start tag of
  // any size costs n log n.
  static bool AtributosUnicos(const NoXml& no) {
    const size_t n = no.atributos.size();
    if (n < 2) return true;
    std::vector<std::string_view> nomes;
    nomes.reserve(n);
    for (const auto& a : no.atributos) nomes.push_back(a.first);
    std::sort(nomes.begin(), nomes.end());
    return std::adjacent_find(nomes.begin(), nomes.end()) == nomes.end();
  }

  // The root is at depth 1. The limit bounds the recursion between Elemento and Conteudo, and so
  // the stack a deeply nested document can use.
  bool Elemento(NoXml* no, int profundidade) {
    if (profundidade > kMaiorProfundidadeXml) return false;
    if (!Tem("<")) return false;
    ++i_;
    if (!Nome(&no->nome) || !Atributos(no) || !AtributosUnicos(*no))
      return false;
    const size_t declarados = prefixos_.size();
    // All declarations are collected before any prefix is checked, because a start tag may use a
    // prefix it declares further on. substr(6) drops "xmlns:".
    for (const auto& [nome, valor] : no->atributos)
      if (Prefixo(nome) == "xmlns") prefixos_.push_back(nome.substr(6));
    // Conteudo comes last in the chain so that the children are read with this element's prefixes
    // in scope.
    const bool certo =
        Prefixo(no->nome) != "xmlns" && PrefixoDeclarado(Prefixo(no->nome)) &&
        std::all_of(no->atributos.begin(), no->atributos.end(),
                    [&](const auto& a) {
                      const auto p = Prefixo(a.first);
                      return p.empty() || p == "xmlns" || PrefixoDeclarado(p);
                    }) &&
        Conteudo(no, profundidade);
    // Drops what this element declared, on failure too, so that its siblings do not see it.
    prefixos_.resize(declarados);
    return certo;
  }

  // After the start tag's name and attributes: "/>", or '>' and the content
  // up to the end tag.
  bool Conteudo(NoXml* no, int profundidade) {
    if (Tem("/>")) {
      i_ += 2;
      return true;
    }
    ++i_;  // '>'
    std::string texto;
    bool temTexto = false;
    for (;;) {
      const size_t de = i_;
      while (i_ < t_.size() && t_[i_] != '<' && t_[i_] != '&') ++i_;
      const std::string_view pedaco = t_.substr(de, i_ - de);
      // XML does not allow a literal "]]>" in text. The CDATA branch below consumes its own
      // terminator, so it does not reach this test.
      if (pedaco.find("]]>") != std::string_view::npos) return false;
      texto.append(pedaco);
      // Blank pieces are kept in texto but do not count as text, which lets indentation stand
      // between child elements.
      if (!Apara(pedaco).empty()) temTexto = true;
      if (i_ >= t_.size()) return false;
      if (t_[i_] == '&') {
        if (!Referencia(&texto)) return false;
        // A reference counts as text even when it stands for a blank, so one beside child elements
        // makes the element mixed.
        temTexto = true;
        continue;
      }
      if (Tem("<!--")) {
        // A comment does not split the text: "ab<!-- x -->cd" is read as "abcd".
        if (!Comentario()) return false;
      } else if (Tem("<![CDATA[")) {
        const size_t fim = t_.find("]]>", i_ + 9);
        if (fim == std::string_view::npos) return false;
        // CDATA is copied as it stands, with no references decoded; 9 is the length of
        // "<![CDATA[".
        texto.append(t_.substr(i_ + 9, fim - i_ - 9));
        temTexto = true;
        i_ = fim + 3;
      } else if (Tem("<?")) {
        if (!Instrucao()) return false;
      } else if (Tem("</")) {
        i_ += 2;
        std::string nome;
        if (!Nome(&nome) || nome != no->nome) return false;
        PulaBrancos();
        if (!Tem(">")) return false;
        ++i_;
        break;
      } else if (Tem("<!")) {
        // Comes after the comment and CDATA tests, which also start with "<!"; other markup of
        // that kind is refused.
        return false;
      } else {
        no->filhos.emplace_back();
        // The reference from back() stays good during the call, since the recursion adds to the
        // child's own filhos and not to this vector.
        if (!Elemento(&no->filhos.back(), profundidade + 1)) return false;
      }
      if (temTexto && !no->filhos.empty()) return false;
    }
    // Repeated because the end tag leaves the loop before the test above, and text may come last:
    // <a><b/>x</a> is caught here.
    if (temTexto && !no->filhos.empty()) return false;
    // The trim also takes blanks at the ends that came from references or CDATA: <a>&#32;</a>
    // gives an empty text.
    if (no->filhos.empty()) no->texto = std::string(Apara(texto));
    return true;
  }

  // A view, so the text must outlive the reader.
  std::string_view t_;
  size_t i_ = 0;
  // Used as a stack. A prefix declared again by an inner element appears twice, which is why
  // Elemento cuts back to the old size instead of removing by name.
  std::vector<std::string> prefixos_;
};

// Writes one character of a text or an attribute value, escaped as the
// canonical form escapes it.
void EscreveCaractere(uint32_t c, bool atributo, Codificacao cod,
                      std::string* s) {
  // '>' is escaped only in text and '"' only in attribute values.
  switch (c) {
    case '&':
      s->append("&amp;");
      return;
    case '<':
      s->append("&lt;");
      return;
    case '>':
      if (!atributo) {
        s->append("&gt;");
        return;
      }
      break;
    case '"':
      if (atributo) {
        s->append("&quot;");
        return;
      }
      break;
    // Escaped in both places, since a raw CR would be read back as LF.
    case '\r':
      s->append("&#xD;");
      return;
    case '\t':
    case '\n':
      if (atributo) {
        // Written raw, either would come back from Atributos as a blank.
        s->append(c == '\t' ? "&#x9;" : "&#xA;");
        return;
      }
      break;
  }
  if (cod == Codificacao::utf8) {
    AcrescentaUtf8(c, s);
  } else if (c <= 0xFF) {
    s->push_back(static_cast<char>(c));
  } else {
    static constexpr char kHexa[] = "0123456789ABCDEF";
    std::string h;
    // Digits come out lowest first and go in at the front. U+20AC, which Latin-1 lacks, becomes
    // "&#x20AC;".
    for (uint32_t v = c; v != 0; v >>= 4) h.insert(h.begin(), kHexa[v & 0xF]);
    s->append("&#x").append(h).push_back(';');
  }
}

void EscreveTexto(std::string_view utf8, bool atributo, Codificacao cod,
                  std::string* s) {
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    // A short cut for plain ASCII. The list must name every ASCII character that EscreveCaractere
    // treats specially, or that one would be written unescaped.
    if (b < 0x80 && b != '&' && b != '<' && b != '>' && b != '"' && b != '\r' &&
        b != '\t' && b != '\n') {
      s->push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    EscreveCaractere(LeUtf8(utf8, &i), atributo, cod, s);
  }
}

// Namespace declarations first (the default one before the prefixed ones),
// then the other attributes, each group by name.
bool AntesNaOrdem(const std::pair<std::string, std::string>* a,
                  const std::pair<std::string, std::string>* b) {
  const auto grupo = [](const std::string& n) {
    return n == "xmlns" ? 0 : n.rfind("xmlns:", 0) == 0 ? 1 : 2;
  };
  const int ga = grupo(a->first), gb = grupo(b->first);
  // Names compare byte by byte with the prefix included, not by namespace URI: "a:z" goes before
  // "b:a".
  return ga != gb ? ga < gb : a->first < b->first;
}

void Escreve(const NoXml& no, Codificacao cod, bool canonico, std::string* s) {
  s->push_back('<');
  s->append(no.nome);
  // Pointers are sorted, so the node keeps its attributes in their own order.
  std::vector<const std::pair<std::string, std::string>*> atributos;
  atributos.reserve(no.atributos.size());
  for (const auto& a : no.atributos) atributos.push_back(&a);
  std::sort(atributos.begin(), atributos.end(), AntesNaOrdem);
  for (const auto* a : atributos) {
    s->append(" ").append(a->first).append("=\"");
    EscreveTexto(a->second, true, cod, s);
    s->push_back('"');
  }
  // An empty element is "<a/>" here but "<a></a>" in the canonical form.
  if (!canonico && no.filhos.empty() && no.texto.empty()) {
    s->append("/>");
    return;
  }
  s->push_back('>');
  // A node built by hand with both text and children gets its text first; the parser does not
  // produce such a node.
  EscreveTexto(no.texto, false, cod, s);
  for (const NoXml& f : no.filhos) Escreve(f, cod, canonico, s);
  s->append("</").append(no.nome).append(">");
}

}  // namespace

// Looks at direct children and returns the first match; n must include any prefix. The pointer
// refers into filhos and is lost when that vector reallocates or the node goes away.
const NoXml* NoXml::Filho(std::string_view n) const {
  for (const NoXml& f : filhos)
    if (f.nome == n) return &f;
  return nullptr;
}

// In document order, empty when none matches; the pointers are bound to filhos as in Filho.
std::vector<const NoXml*> NoXml::Filhos(std::string_view n) const {
  std::vector<const NoXml*> r;
  for (const NoXml& f : filhos)
    if (f.nome == n) r.push_back(&f);
  return r;
}

// Tells a missing child (no value) from an empty one (""). With repeated names the first one
// counts.
std::optional<std::string> NoXml::TextoFilho(std::string_view n) const {
  const NoXml* f = Filho(n);
  if (f == nullptr) return std::nullopt;
  return f->texto;
}

std::optional<std::string> NoXml::Atributo(std::string_view n) const {
  for (const auto& a : atributos)
    if (a.first == n) return a.second;
  return std::nullopt;
}

// Folds only a to z, whatever the locale; other bytes must match exactly.
bool MesmoTextoSemCaixa(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// No value means a malformed declaration. An empty string means there is none or that it names no
// encoding. The name is returned even when LeXml would not accept that encoding.
std::optional<std::string> CodificacaoDeclarada(std::string_view texto) {
  if (texto.substr(0, 3) == "\xEF\xBB\xBF") texto.remove_prefix(3);
  size_t declaracao = 0;
  std::string_view nome;
  if (!LeDeclaracao(texto, &declaracao, &nome)) return std::nullopt;
  return std::string(nome);
}

// Gives the offset where the bad sequence starts, not the byte that broke it: for "a\xE7" "b" it
// is 1, as 0xE7 announces three bytes and two remain. Characters XML forbids are not looked for.
size_t PrimeiroByteForaDeUtf8(std::string_view bytes) {
  uint32_t c;
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = LeSequenciaUtf8(bytes, i, &c);
    if (n == 0) return i;
    i += n;
  }
  return std::string_view::npos;
}

std::optional<DocumentoXml> LeXml(std::string_view texto) {
  DocumentoXml d;
  size_t declaracao = 0;
  // A UTF-8 byte order mark may come first.
  std::string_view corpo = texto;
  const bool marca = corpo.substr(0, 3) == "\xEF\xBB\xBF";
  if (marca) corpo.remove_prefix(3);
  std::string_view nome;
  if (!LeDeclaracao(corpo, &declaracao, &nome)) return std::nullopt;
  // Without a named encoding XML means UTF-8.
  if (nome.empty() || MesmoTextoSemCaixa(nome, "UTF-8"))
    d.codificacao = Codificacao::utf8;
  else if (MesmoTextoSemCaixa(nome, "ISO-8859-1"))
    d.codificacao = Codificacao::latin1;
  else
    return std::nullopt;
  // The mark says UTF-8, so a declaration of ISO-8859-1 contradicts it.
  if (marca && d.codificacao != Codificacao::utf8) return std::nullopt;
  // The declaration exactly as it came, without the byte order mark; empty when there was none.
  d.prologo = std::string(corpo.substr(0, declaracao));
  const auto normal = Normaliza(corpo.substr(declaracao), d.codificacao);
  if (!normal) return std::nullopt;
  // normal stays alive through the parse, and the tree holds its own strings, so nothing in the
  // result points into it.
  if (!Leitor(*normal).Documento(&d.raiz)) return std::nullopt;
  return d;
}

// Writes the element alone: a caller that wants the declaration puts it in front, and its encoding
// has to agree with codificacao.
std::string EscreveXml(const NoXml& no, Codificacao codificacao) {
  std::string s;
  Escreve(no, codificacao, false, &s);
  return s;
}

std::string EscreveCanonico(const NoXml& no) {
  std::string s;
  Escreve(no, Codificacao::utf8, true, &s);
  return s;
}

// Counts the bytes that are not continuations, one per character: C3 A7 C3 A3 6F is five bytes and
// three characters.
size_t ContaCaracteres(std::string_view utf8) {
  return static_cast<size_t>(std::count_if(
      utf8.begin(), utf8.end(),
      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The text is taken unescaped, in UTF-8. Escaping happens on writing, so passing "&amp;" would
// come out as "&amp;amp;".
NoXml Folha(std::string nome, std::string texto) {
  NoXml n;
  n.nome = std::move(nome);
  n.texto = std::move(texto);
  return n;
}

}  // namespace satsim
