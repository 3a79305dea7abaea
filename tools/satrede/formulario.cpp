/*
 * Splits a URL-encoded body into a map of decoded fields, then checks such a map against a
 * function's table entry. DecodificaFormulario knows nothing of which fields are wanted;
 * ConfereCampos looks up the required ones and passes the integer ones through LeInteiro. Text
 * fields need only be present, so an empty one passes, and unknown names are ignored.
 */
#include "formulario.h"

namespace satrede {
namespace {

int ValorHexa(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Decodifica(std::string_view entrada, std::string* saida) {
  saida->clear();
  saida->reserve(entrada.size());
  for (size_t i = 0; i < entrada.size(); ++i) {
    const char c = entrada[i];
    if (c == '+') {
      saida->push_back(' ');
    } else if (c == '%') {
      // Both digits must lie inside the input: "%41" has its last one at index 2 of 3, while "%4"
      // is refused.
      if (i + 2 >= entrada.size()) return false;
      const int alto = ValorHexa(entrada[i + 1]);
      const int baixo = ValorHexa(entrada[i + 2]);
      if (alto < 0 || baixo < 0) return false;
      // "%E7" gives 14 * 16 + 7 = 231, stored as one raw byte with no code page applied.
      saida->push_back(static_cast<char>(alto * 16 + baixo));
      i += 2;
    } else {
      saida->push_back(c);
    }
  }
  return true;
}

constexpr CampoFuncao kCaixa{"numero_caixa", TipoCampo::inteiro, 0, 999};

}  // namespace

std::optional<Campos> DecodificaFormulario(std::string_view corpo,
                                           std::string* erro) {
  Campos campos;
  while (!corpo.empty()) {
    const size_t fim = corpo.find('&');
    std::string_view par = corpo.substr(0, fim);
    // The last pair needs its own case: npos + 1 wraps to 0, so substr would return the same body
    // and the loop would never end.
    corpo = fim == std::string_view::npos ? std::string_view{}
                                          : corpo.substr(fim + 1);
    if (par.empty()) continue;
    const size_t igual = par.find('=');
    std::string nome, valor;
    // A pair without '=' is a name with an empty value; only the first '=' separates, so later
    // ones belong to the value.
    if (!Decodifica(par.substr(0, igual), &nome) ||
        (igual != std::string_view::npos &&
         !Decodifica(par.substr(igual + 1), &valor))) {
      *erro = "codifica\xc3\xa7\xc3\xa3o de URL inv\xc3\xa1lida";
      return std::nullopt;
    }
    // Names are compared after decoding, so "ab" and "a%62" count as the same field.
    if (!campos.emplace(std::move(nome), std::move(valor)).second) {
      *erro = "campo repetido: " + std::string(par.substr(0, igual));
      return std::nullopt;
    }
  }
  return campos;
}

std::optional<long long> LeInteiro(std::string_view texto, long long minimo,
                                   long long maximo) {
  size_t i = 0;
  const bool negativo = !texto.empty() && texto[0] == '-';
  if (negativo) i = 1;
  // Refuses an empty text and a lone '-'. At most 12 digits, leading zeros included, keep `v` far
  // from overflowing.
  if (i == texto.size() || texto.size() - i > 12) return std::nullopt;
  long long v = 0;
  for (; i < texto.size(); ++i) {
    if (texto[i] < '0' || texto[i] > '9') return std::nullopt;
    v = v * 10 + (texto[i] - '0');
  }
  if (negativo) v = -v;
  if (v < minimo || v > maximo) return std::nullopt;
  return v;
}

std::string ConfereCampos(const Funcao& f, const Campos& campos) {
  auto confere = [&](const CampoFuncao& c) -> std::string {
    auto it = campos.find(std::string(c.nome));
    if (it == campos.end()) return "falta o campo " + std::string(c.nome);
    if (c.tipo == TipoCampo::inteiro &&
        !LeInteiro(it->second, c.minimo, c.maximo))
      return "campo " + std::string(c.nome) + " inv\xc3\xa1lido";
    return {};
  };
  std::string erro = confere(kCaixa);
  for (int i = 0; erro.empty() && i < f.numeroCampos; ++i)
    erro = confere(f.campos[i]);
  // The empty `erro` must be tested first: it proves that `opcao` is present and valid, so at()
  // cannot throw.
  if (erro.empty() && f.caminho == "trocarcodigodeativacao" &&
      LeInteiro(campos.at("opcao"), 1, 2) == 2 &&
      !campos.count("codigo_emergencia"))
    erro = "falta o campo codigo_emergencia";
  return erro;
}

}  // namespace satrede
