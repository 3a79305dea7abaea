/*
 * Turns the command line into an Opcoes and checks it against the chosen command. LeOpcoes walks
 * the words once, looks each option up in one of two tables (with or without a value) and lets
 * that entry's function store it; command-specific options also set a bit in dadas. ValidaOpcoes
 * belongs after a successful LeOpcoes, because it compares those bits with the ones the command
 * allows and requires. PedeJson reads the raw words by itself and needs neither.
 */
#include "opcoes.h"

#include <array>
#include <charconv>
#include <functional>
#include <map>
#include <string_view>

namespace satctl {

namespace {

struct Uf {
  std::string_view sigla;
  int codigo;
};

constexpr std::array<Uf, 27> kUfs = {{
    {"RO", 11}, {"AC", 12}, {"AM", 13}, {"RR", 14}, {"PA", 15}, {"AP", 16},
    {"TO", 17}, {"MA", 21}, {"PI", 22}, {"CE", 23}, {"RN", 24}, {"PB", 25},
    {"PE", 26}, {"AL", 27}, {"SE", 28}, {"BA", 29}, {"MG", 31}, {"ES", 32},
    {"RJ", 33}, {"SP", 35}, {"PR", 41}, {"SC", 42}, {"RS", 43}, {"MS", 50},
    {"MT", 51}, {"GO", 52}, {"DF", 53},
}};

// from_chars takes no leading spaces or '+', and the test against fim refuses trailing text: "12x"
// fails, as does a number too large for int. *valor is written only on success, so a default
// survives a refusal.
bool LeInteiro(const std::string& texto, int minimo, int maximo, int* valor) {
  int v = 0;
  const char* fim = texto.data() + texto.size();
  const auto r = std::from_chars(texto.data(), fim, v);
  if (texto.empty() || r.ec != std::errc() || r.ptr != fim || v < minimo ||
      v > maximo)
    return false;
  *valor = v;
  return true;
}

bool SoDigitos(std::string_view t) {
  if (t.empty()) return false;
  for (char c : t)
    if (c < '0' || c > '9') return false;
  return true;
}

// A CNPJ as written by hand ("61.099.008/0001-41") or as digits alone.
bool LeCnpj(const std::string& texto, std::string* cnpj) {
  // Drops the usual separators, so the written form above becomes 61099008000141. The number of
  // digits is left to ValidaOpcoes, which knows the command.
  std::string digitos;
  for (char c : texto)
    if (c != '.' && c != '/' && c != '-' && c != ' ') digitos += c;
  if (!SoDigitos(digitos)) return false;
  *cnpj = digitos;
  return true;
}

constexpr std::size_t kMaximoNomeLog = 99;

// Ties an option's text to its bit in dadas. ValidaOpcoes walks the table below, so an option with
// a bit but no entry there would go unchecked.
struct Nome {
  const char* texto;
  unsigned bit;
};

// The command-specific options, for the messages.
constexpr std::array<Nome, 8> kNomesOpcoes = {{
    {"--tipo", kOpcaoTipo},
    {"--cnpj", kOpcaoCnpj},
    {"--uf", kOpcaoUf},
    {"--assinatura", kOpcaoAssinatura},
    {"--opcao", kOpcaoOpcao},
    {"--novo-codigo", kOpcaoNovoCodigo},
    {"--confirmacao", kOpcaoConfirmacao},
    {"-o", kOpcaoDocumento},
}};

// Changes ASCII letters only, whatever the locale.
std::string Maiusculas(std::string t) {
  for (char& c : t)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return t;
}

}  // namespace

bool LeNumeroSessao(const std::string& texto, std::int32_t* numero) {
  int v = 0;
  if (!LeInteiro(texto, 0, 999999, &v)) return false;
  *numero = v;
  return true;
}

// Letters match in either case, the code only as the table's number prints: "sp" and "35" give 35,
// "035" gives 0. No state has code 0, which lets LeOpcoes take it as a refusal.
int CodigoUf(const std::string& texto) {
  for (const Uf& u : kUfs) {
    if (Maiusculas(texto) == u.sigla) return u.codigo;
    if (texto == std::to_string(u.codigo)) return u.codigo;
  }
  return 0;
}

bool LeOpcoes(std::span<const std::string> argumentos, Opcoes* o,
              std::string* erro) {
  using Leitor = std::function<bool(const std::string&)>;
  // Makes a reader that stores any text, even an empty one. The inner lambda copies the pointer,
  // because the parameter is gone by the time it runs.
  const auto Texto = [](std::optional<std::string>* destino) {
    return [destino](const std::string& v) {
      *destino = v;
      return true;
    };
  };
  // A reader may store a value and then refuse it, so after a false return *o is partly filled.
  // dadas records that an option was given, which the value cannot show: --tipo 1 equals the
  // default.
  const std::map<std::string_view, Leitor> comValor = {
      {"--porta",
       [&](const std::string& v) {
         o->porta = v;
         return !v.empty();
       }},
      {"--sessao",
       [&](const std::string& v) {
         std::int32_t n = 0;
         if (!LeNumeroSessao(v, &n)) return false;
         o->sessao = n;
         return true;
       }},
      {"--codigo", Texto(&o->codigo)},
      {"--codificacao",
       [&](const std::string& v) {
         o->codificacao = v;
         return v == "utf-8" || v == "1252" || v == "oem";
       }},
      {"--log",
       [&](const std::string& v) {
         o->log = v;
         return !v.empty();
       }},
      {"-o",
       [&](const std::string& v) {
         o->saidaDocumento = v;
         o->dadas |= kOpcaoDocumento;
         return !v.empty();
       }},
      {"--tipo",
       [&](const std::string& v) {
         o->dadas |= kOpcaoTipo;
         return LeInteiro(v, 1, 2, &o->tipo);
       }},
      {"--cnpj",
       [&](const std::string& v) {
         o->dadas |= kOpcaoCnpj;
         return LeCnpj(v, &o->cnpj);
       }},
      {"--uf",
       [&](const std::string& v) {
         o->dadas |= kOpcaoUf;
         o->uf = CodigoUf(v);
         return o->uf != 0;
       }},
      {"--assinatura",
       [&](const std::string& v) {
         o->dadas |= kOpcaoAssinatura;
         o->assinatura = v;
         return !v.empty();
       }},
      {"--opcao",
       [&](const std::string& v) {
         o->dadas |= kOpcaoOpcao;
         return LeInteiro(v, 1, 2, &o->opcao);
       }},
      {"--novo-codigo",
       [&](const std::string& v) {
         o->dadas |= kOpcaoNovoCodigo;
         o->novoCodigo = v;
         return true;
       }},
      {"--confirmacao",
       [&](const std::string& v) {
         o->dadas |= kOpcaoConfirmacao;
         o->confirmacao = v;
         return true;
       }},
      {"--sim-serie",
       [&](const std::string& v) {
         o->simSerie = v;
         return SoDigitos(v);
       }},
      {"--sim-codigo",
       [&](const std::string& v) {
         o->simCodigo = v;
         return !v.empty() && v.find('|') == std::string::npos;
       }},
      {"--sim-estado",
       [&](const std::string& v) {
         o->simEstado = v;
         return v == "ativo" || v == "nao-ativado" || v == "bloqueado";
       }},
  };
  const std::map<std::string_view, std::function<void()>> semValor = {
      {"--bruto", [&] { o->formato = Formato::bruto; }},
      {"--json", [&] { o->formato = Formato::json; }},
      {"--sim", [&] { o->sim = true; }},
      {"--ajuda", [&] { o->ajuda = true; }},
      {"--versao", [&] { o->versao = true; }},
      {"--version", [&] { o->versao = true; }},
      {"--help", [&] { o->ajuda = true; }},
      {"-h", [&] { o->ajuda = true; }},
  };
  // Secret values never appear in a message.
  const auto Secreto = [](std::string_view nome) {
    return nome == "--codigo" || nome == "--novo-codigo" ||
           nome == "--confirmacao" || nome == "--sim-codigo";
  };

  bool viuBruto = false, viuJson = false;
  bool fimOpcoes = false;
  for (std::size_t i = 0; i < argumentos.size(); ++i) {
    const std::string& a = argumentos[i];
    // An empty word and a lone "-" count as positional, and so does every word after "--".
    if (fimOpcoes || a.empty() || a[0] != '-' || a == "-") {
      o->posicionais.push_back(a);
      continue;
    }
    if (a == "--") {
      fimOpcoes = true;
      continue;
    }
    std::string nome = a;
    std::optional<std::string> valor;
    // Long options split at the first '=': "--porta=a=b" gives the value "a=b". "--porta=" gives
    // an empty value, which differs from none: the next word is not taken and the reader refuses
    // it.
    if (const std::size_t igual = a.find('=');
        a.starts_with("--") && igual != std::string::npos) {
      nome = a.substr(0, igual);
      valor = a.substr(igual + 1);
    }
    // Done after the split, so that --saida=x works too; messages then name -o.
    if (nome == "--saida") nome = "-o";
    if (const auto s = semValor.find(nome); s != semValor.end()) {
      if (valor) {
        *erro = "a opção " + nome + " não leva valor";
        return false;
      }
      s->second();
      viuBruto = viuBruto || nome == "--bruto";
      viuJson = viuJson || nome == "--json";
      continue;
    }
    const auto l = comValor.find(nome);
    if (l == comValor.end()) {
      *erro = "opção desconhecida: " + nome;
      return false;
    }
    if (!valor) {
      if (i + 1 == argumentos.size()) {
        *erro = "a opção " + nome + " precisa de um valor";
        return false;
      }
      // Takes the next word even if it begins with '-', and steps over it so that the loop does
      // not read it again.
      valor = argumentos[++i];
    }
    // ArquivoLog takes at most 99 characters.
    if (nome == "--log" && valor->size() > kMaximoNomeLog) {
      *erro = "--log: o nome tem " + std::to_string(valor->size()) +
              " caracteres; a biblioteca aceita até " +
              std::to_string(kMaximoNomeLog) +
              " (dê um caminho mais curto, relativo ao diretório atual)";
      return false;
    }
    if (!l->second(*valor)) {
      *erro = Secreto(nome) ? "valor inválido para " + nome
                            : "valor inválido para " + nome + ": " + *valor;
      return false;
    }
  }
  // formato keeps just the last of the two, so the flags are what shows that both were given, in
  // either order.
  if (viuBruto && viuJson) {
    *erro = "--bruto e --json não combinam";
    return false;
  }
  return true;
}

bool PedeJson(std::span<const std::string> argumentos) {
  // Compares whole words: "--json=1" does not count.
  for (const std::string& a : argumentos) {
    if (a == "--") return false;
    if (a == "--json") return true;
  }
  return false;
}

bool ValidaOpcoes(const Opcoes& o, const Comando& c, std::string* erro) {
  // A bit in dadas that c.opcoes lacks is an option the command does not take. This runs before
  // the search for required ones, so a misplaced option is reported first.
  for (const Nome& n : kNomesOpcoes) {
    if ((o.dadas & n.bit) != 0 && (c.opcoes & n.bit) == 0) {
      *erro = std::string("a opção ") + n.texto + " não se aplica a " +
              std::string(c.nome);
      return false;
    }
  }
  if (o.sim && o.porta) {
    *erro = "--sim usa a porta do simulador: não combina com --porta";
    return false;
  }
  for (const Nome& n : kNomesOpcoes) {
    if ((c.exigidas & n.bit) != 0 && (o.dadas & n.bit) == 0) {
      *erro = std::string(c.nome) + " precisa de " + n.texto;
      return false;
    }
  }
  // With a digitosCnpj of 0 the length is not checked. Otherwise the digits left by LeCnpj must
  // match it: with 14, "61.099.008/0001-41" passes.
  if ((o.dadas & kOpcaoCnpj) != 0 && c.digitosCnpj != 0 &&
      o.cnpj.size() != c.digitosCnpj) {
    *erro = "--cnpj de " + std::string(c.nome) + " deve ter " +
            std::to_string(c.digitosCnpj) + " dígitos";
    return false;
  }
  return true;
}

}  // namespace satctl
