#include "sim/documentos/arvore_xml.h"

namespace satsim {

namespace {

bool Branco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool CaractereNome(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
         (u >= '0' && u <= '9') || c == '_' || c == '-' || c == '.' || c == ':';
}

std::string_view Apara(std::string_view t) {
  while (!t.empty() && Branco(t.front())) t.remove_prefix(1);
  while (!t.empty() && Branco(t.back())) t.remove_suffix(1);
  return t;
}

// An '&' starts one of the five named entities or a character reference.
bool EntidadesValidas(std::string_view t) {
  for (size_t p = t.find('&'); p != std::string_view::npos;
       p = t.find('&', p + 1)) {
    const size_t fim = t.find(';', p);
    if (fim == std::string_view::npos || fim - p > 10) return false;
    const std::string_view e = t.substr(p + 1, fim - p - 1);
    if (e == "amp" || e == "lt" || e == "gt" || e == "quot" || e == "apos")
      continue;
    if (e.size() < 2 || e[0] != '#') return false;
  }
  return true;
}

class Leitor {
 public:
  explicit Leitor(std::string_view t) : t_(t) {}

  std::optional<DocumentoXml> Documento() {
    DocumentoXml d;
    PulaBrancos();
    if (t_.substr(i_, 5) == "<?xml") {
      const size_t fim = t_.find("?>", i_);
      if (fim == std::string_view::npos) return std::nullopt;
      d.prologo = std::string(t_.substr(i_, fim + 2 - i_));
      i_ = fim + 2;
    }
    if (!PulaComentarios()) return std::nullopt;
    if (!Elemento(&d.raiz, 1)) return std::nullopt;
    if (!PulaComentarios() || i_ != t_.size()) return std::nullopt;
    return d;
  }

 private:
  void PulaBrancos() {
    while (i_ < t_.size() && Branco(t_[i_])) ++i_;
  }

  // Blanks and comments; false for a comment left open.
  bool PulaComentarios() {
    for (;;) {
      PulaBrancos();
      if (t_.substr(i_, 4) != "<!--") return true;
      const size_t fim = t_.find("-->", i_ + 4);
      if (fim == std::string_view::npos) return false;
      i_ = fim + 3;
    }
  }

  bool Nome(std::string* nome) {
    const size_t de = i_;
    while (i_ < t_.size() && CaractereNome(t_[i_])) ++i_;
    if (i_ == de) return false;
    nome->assign(t_.substr(de, i_ - de));
    return true;
  }

  bool Elemento(NoXml* no, int profundidade) {
    if (profundidade > kMaiorProfundidadeXml) return false;
    if (i_ >= t_.size() || t_[i_] != '<') return false;
    ++i_;
    if (!Nome(&no->nome)) return false;
    for (;;) {
      const size_t antes = i_;
      PulaBrancos();
      if (i_ >= t_.size()) return false;
      if (t_[i_] == '/') {
        if (t_.substr(i_, 2) != "/>") return false;
        i_ += 2;
        return true;
      }
      if (t_[i_] == '>') {
        ++i_;
        break;
      }
      if (i_ == antes) return false;  // attributes are separated by blanks
      std::string nome;
      if (!Nome(&nome)) return false;
      PulaBrancos();
      if (i_ >= t_.size() || t_[i_] != '=') return false;
      ++i_;
      PulaBrancos();
      if (i_ >= t_.size() || (t_[i_] != '"' && t_[i_] != '\'')) return false;
      const char aspas = t_[i_++];
      const size_t fim = t_.find(aspas, i_);
      if (fim == std::string_view::npos) return false;
      const std::string_view valor = t_.substr(i_, fim - i_);
      if (valor.find('<') != std::string_view::npos || !EntidadesValidas(valor))
        return false;
      for (const auto& a : no->atributos)
        if (a.first == nome) return false;
      no->atributos.emplace_back(std::move(nome), std::string(valor));
      i_ = fim + 1;
    }
    // Content: text, or child elements and comments, up to the end tag.
    std::string_view texto;
    for (;;) {
      const size_t lt = t_.find('<', i_);
      if (lt == std::string_view::npos) return false;
      const std::string_view pedaco = t_.substr(i_, lt - i_);
      if (!Apara(pedaco).empty()) {
        if (!no->filhos.empty() || !texto.empty()) return false;
        texto = pedaco;
      }
      i_ = lt;
      if (t_.substr(i_, 4) == "<!--") {
        if (!PulaComentarios()) return false;
        continue;
      }
      if (t_.substr(i_, 2) == "</") {
        i_ += 2;
        std::string nome;
        if (!Nome(&nome) || nome != no->nome) return false;
        PulaBrancos();
        if (i_ >= t_.size() || t_[i_] != '>') return false;
        ++i_;
        break;
      }
      if (!texto.empty()) return false;
      no->filhos.emplace_back();
      if (!Elemento(&no->filhos.back(), profundidade + 1)) return false;
    }
    if (!EntidadesValidas(texto) || texto.find('>') != std::string_view::npos)
      return false;
    no->texto = std::string(Apara(texto));
    return true;
  }

  std::string_view t_;
  size_t i_ = 0;
};

void Escreve(const NoXml& no, std::string* saida) {
  saida->push_back('<');
  saida->append(no.nome);
  for (const auto& [nome, valor] : no.atributos) {
    saida->append(" ").append(nome).append("=\"");
    for (char c : valor) {
      if (c == '"')
        saida->append("&quot;");
      else
        saida->push_back(c);
    }
    saida->push_back('"');
  }
  if (no.filhos.empty() && no.texto.empty()) {
    saida->append("/>");
    return;
  }
  saida->push_back('>');
  saida->append(no.texto);
  for (const NoXml& f : no.filhos) Escreve(f, saida);
  saida->append("</").append(no.nome).append(">");
}

}  // namespace

const NoXml* NoXml::Filho(std::string_view n) const {
  for (const NoXml& f : filhos)
    if (f.nome == n) return &f;
  return nullptr;
}

std::vector<const NoXml*> NoXml::Filhos(std::string_view n) const {
  std::vector<const NoXml*> r;
  for (const NoXml& f : filhos)
    if (f.nome == n) r.push_back(&f);
  return r;
}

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

std::optional<DocumentoXml> LeXml(std::string_view texto) {
  return Leitor(texto).Documento();
}

std::string EscreveXml(const NoXml& no) {
  std::string s;
  Escreve(no, &s);
  return s;
}

NoXml Folha(std::string nome, std::string texto) {
  NoXml n;
  n.nome = std::move(nome);
  n.texto = std::move(texto);
  return n;
}

}  // namespace satsim
