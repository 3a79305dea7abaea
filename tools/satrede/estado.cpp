/*
 * Loads and saves a worker's state as JSON and does the arithmetic of its session numbers.
 * GravaEstado writes what CarregaEstado reads back, with each number checked against its range and
 * the codes passed through hexadecimal. The session functions share one cycle, 1 to 999999 and
 * round to 1 again, with 0 standing only for a counter not yet used. Session owners are kept as a
 * short history, newest last.
 */
#include "estado.h"

#include <nlohmann/json.hpp>

#include "plataforma/plataforma.h"

namespace satrede {

using nlohmann::json;

namespace {

// Activation codes are texts of the client's choice: kept as hexadecimal
// bytes, so that no code page can change them.
std::string Hexa(const std::string& s) {
  static const char kDigitos[] = "0123456789abcdef";
  std::string h;
  for (unsigned char c : s) {
    h.push_back(kDigitos[c >> 4]);
    h.push_back(kDigitos[c & 15]);
  }
  return h;
}

std::string DeHexa(const std::string& h) {
  std::string s;
  // A pair such as "zz" makes stoi throw, which CarregaEstado's catch turns into a failed load. An
  // odd last digit is ignored.
  for (size_t i = 0; i + 1 < h.size(); i += 2)
    s.push_back(static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return s;
}

// A number of the state within its range. Each range holds what a running
// server writes: -1 for "none", the checkout -1 of the server's own status
// poll, the counter 0 before its first block.
int NaFaixa(const json& v, int minimo, int maximo, const std::string& nome) {
  // Read wide and narrowed only after the check: 4294967297 cast straight to int would pass as 1.
  const long long n = v.get<long long>();
  if (n < minimo || n > maximo)
    throw std::out_of_range(nome + " " + std::to_string(n) + " fora de " +
                            std::to_string(minimo) + " a " +
                            std::to_string(maximo));
  return static_cast<int>(n);
}

}  // namespace

int SessaoSeguinte(int ultima) {
  return ultima >= 999999 || ultima < 0 ? 1 : ultima + 1;
}

int SessaoAdiante(int ultima, int n) {
  // A counter outside the cycle is taken as its last number, so one step from 0 gives 1, as in
  // SessaoSeguinte.
  if (ultima < 1 || ultima > 999999) ultima = 999999;
  // Shifted to start at 0 for the remainder, then back: 3 after 999998 is (999997 + 3) % 999999 +
  // 1 = 2, by way of 999999 and 1.
  return (ultima - 1 + n) % 999999 + 1;
}

int SessoesAte(int ultima, int marca) {
  // Adding a whole cycle keeps the difference from going negative: from 999998 to mark 2 is (2 -
  // 999998 + 999999) % 999999 = 3.
  return (marca - ultima + 999999) % 999999;
}

int DonoSessao(const EstadoTrabalhador& e, int sessao) {
  // Newest first, so the latest draw wins if a number is there twice.
  for (auto it = e.donos.rbegin(); it != e.donos.rend(); ++it)
    if (it->first == sessao) return it->second;
  return -1;
}

void RegistraDono(EstadoTrabalhador* e, int sessao, int caixa) {
  e->donos.emplace_back(sessao, caixa);
  while (e->donos.size() > kDonosLembrados) e->donos.pop_front();
}

bool CarregaEstado(const std::string& caminho, EstadoTrabalhador* e,
                   std::string* erro) {
  std::string texto;
  bool ausente = false;
  std::string falha;
  if (!LeArquivoInteiro(caminho, &texto, &ausente, &falha)) {
    // `*e` is left untouched here, so the caller must pass a fresh one.
    if (ausente) return true;  // none yet: the initial state
    *erro = falha;
    return false;
  }
  // Fields are stored as they are read: after a failure `*e` may be half filled and must not be
  // used.
  try {
    const json j = json::parse(texto);
    e->ultimaSessao =
        NaFaixa(j.at("ultima_sessao"), 0, 999999, "ultima_sessao");
    for (const auto& [numero, c] : j.at("caixas").items()) {
      size_t fim = 0;
      const int caixa = std::stoi(numero, &fim);
      // stoi stops at the first non-digit, so "12x" would pass as 12 without comparing `fim` with
      // the length.
      if (fim != numero.size() || caixa < -1 || caixa > 999)
        throw std::out_of_range("caixa " + numero + " fora de -1 a 999");
      e->caixas[caixa] = {NaFaixa(c.value("ultima", -1), -1, 999999, "ultima"),
                          NaFaixa(c.value("duvida", -1), -1, 999999, "duvida")};
    }
    for (const auto& par : j.at("donos"))
      e->donos.emplace_back(NaFaixa(par.at(0), 0, 999999, "sess\xc3\xa3o"),
                            NaFaixa(par.at(1), -1, 999, "caixa"));
    e->codigo = DeHexa(j.value("codigo_hex", std::string()));
    e->pendente = DeHexa(j.value("codigo_pendente_hex", std::string()));
  } catch (const std::exception& x) {
    *erro = caminho + ": " + x.what();
    return false;
  }
  return true;
}

bool GravaEstado(const std::string& caminho, const EstadoTrabalhador& e,
                 std::string* erro) {
  json j;
  j["ultima_sessao"] = e.ultimaSessao;
  json caixas = json::object();
  for (const auto& [numero, c] : e.caixas)
    caixas[std::to_string(numero)] = {{"ultima", c.ultima},
                                      {"duvida", c.duvida}};
  j["caixas"] = caixas;
  json donos = json::array();
  for (const auto& [sessao, caixa] : e.donos) donos.push_back({sessao, caixa});
  j["donos"] = donos;
  // Left out when empty, which loading reads back as empty. Hexadecimal also matters to dump(),
  // which throws on text that is not valid UTF-8.
  if (!e.codigo.empty()) j["codigo_hex"] = Hexa(e.codigo);
  if (!e.pendente.empty()) j["codigo_pendente_hex"] = Hexa(e.pendente);
  return SubstituiArquivo(caminho, j.dump(), erro);
}

}  // namespace satrede
