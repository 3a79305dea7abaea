/*
 * Turns a URL-encoded form body into named fields and checks them against what a function
 * requires. DecodificaFormulario splits and decodes, refusing bad escapes and repeated names;
 * ConfereCampos then checks presence, integer ranges and separators. The checks return the first
 * error's text, or an empty string when all is well. Decoding accepts any byte, so callers need
 * ConfereCampos before using the values.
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
      // An escape needs two more characters: "%4" at the end is refused rather than read past the
      // end.
      if (i + 2 >= entrada.size()) return false;
      const int alto = ValorHexa(entrada[i + 1]);
      const int baixo = ValorHexa(entrada[i + 2]);
      if (alto < 0 || baixo < 0) return false;
      // "%E7" gives 14 * 16 + 7 = 231, one raw byte; no character set is assumed.
      saida->push_back(static_cast<char>(alto * 16 + baixo));
      i += 2;
    } else {
      saida->push_back(c);
    }
  }
  return true;
}

// Starts at 0, so no form can use checkout -1, which the server keeps for its own commands.
constexpr CampoFuncao kCaixa{"numero_caixa", TipoCampo::inteiro, 0, 999};

// Fields the library writes between others of their command: a '|', CR or
// LF in one would move the fields after it. The XML and configuration
// fields come last, and a device reads them to their end.
constexpr std::string_view kSemSeparador[] = {
    "chave_cfe", "cnpj", "sequencia_cnpj", "novo_codigo_ativacao",
    "codigo_emergencia"};

std::string ConfereSeparadores(const std::string& nome,
                               const std::string& valor) {
  for (std::string_view s : kSemSeparador)
    if (nome == s && valor.find_first_of("|\r\n") != std::string::npos)
      return "campo " + nome + " com separador (| ou fim de linha)";
  if (nome != "chave_cfe") return {};
  // 47 is "CFe" plus 44 digits; the loop starts after the prefix and stops at the first character
  // that is not a digit.
  bool certa = valor.size() == 47 && valor.compare(0, 3, "CFe") == 0;
  for (size_t i = 3; certa && i < valor.size(); ++i)
    certa = valor[i] >= '0' && valor[i] <= '9';
  return certa ? std::string()
               : "campo chave_cfe inv\xc3\xa1lido: CFe e 44 d\xc3\xadgitos";
}

}  // namespace

std::optional<Campos> DecodificaFormulario(std::string_view corpo,
                                           std::string* erro) {
  Campos campos;
  while (!corpo.empty()) {
    const size_t fim = corpo.find('&');
    // Split before decoding, so "%26" and "%3D" inside a value stay data and do not cut it.
    std::string_view par = corpo.substr(0, fim);
    corpo = fim == std::string_view::npos ? std::string_view{}
                                          : corpo.substr(fim + 1);
    // Stray separators, as in "a=1&&b=2", are passed over; an empty body gives an empty set of
    // fields, not an error.
    if (par.empty()) continue;
    const size_t igual = par.find('=');
    std::string nome, valor;
    // Only the first '=' divides: "a=b=c" gives the value "b=c". A pair without one is a field
    // with an empty value.
    if (!Decodifica(par.substr(0, igual), &nome) ||
        (igual != std::string_view::npos &&
         !Decodifica(par.substr(igual + 1), &valor))) {
      *erro = "codifica\xc3\xa7\xc3\xa3o de URL inv\xc3\xa1lida";
      return std::nullopt;
    }
    // Names are compared decoded, so "a" and "%61" collide. The message takes the name from `par`,
    // since `nome` may have been moved from by then.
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
  // Refuses an empty text and a lone "-". At most 12 digits, leading zeros included, keeps `v`
  // below 10^12, so the sum cannot overflow.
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

// Fields the function does not list are let through, apart from the NUL check, which covers every
// name and value.
std::string ConfereCampos(const Funcao& f, const Campos& campos) {
  auto confere = [&](const CampoFuncao& c) -> std::string {
    auto it = campos.find(std::string(c.nome));
    if (it == campos.end()) return "falta o campo " + std::string(c.nome);
    if (c.tipo == TipoCampo::inteiro &&
        !LeInteiro(it->second, c.minimo, c.maximo))
      return "campo " + std::string(c.nome) + " inv\xc3\xa1lido";
    return ConfereSeparadores(it->first, it->second);
  };
  // A NUL would cut the field where the library reads it.
  for (const auto& [nome, valor] : campos)
    if (nome.find('\0') != std::string::npos ||
        valor.find('\0') != std::string::npos)
      return "campo " + nome.substr(0, nome.find('\0')) + " com byte nulo";
  // Required of every function, ahead of its own fields; the loop below stops at the first error.
  std::string erro = confere(kCaixa);
  for (int i = 0; erro.empty() && i < f.numeroCampos; ++i)
    erro = confere(f.campos[i]);
  // Option 2 cannot go without the emergency code. at() throws on a missing field, so "opcao" has
  // to be among the function's listed fields, which the loop above has then found present.
  if (erro.empty() && f.caminho == "trocarcodigodeativacao" &&
      LeInteiro(campos.at("opcao"), 1, 2) == 2 &&
      !campos.count("codigo_emergencia"))
    erro = "falta o campo codigo_emergencia";
  // Checked whenever it is sent, under option 1 too, so a separator in it is refused either way.
  if (erro.empty() && f.caminho == "trocarcodigodeativacao" &&
      campos.count("codigo_emergencia"))
    erro =
        ConfereSeparadores("codigo_emergencia", campos.at("codigo_emergencia"));
  return erro;
}

}  // namespace satrede
