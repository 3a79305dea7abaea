/*
 * Keeps one file per checkout and an index in memory that holds each reply's session, key, order
 * and size but not its text. CarregaUltima rebuilds index entries from the files, GuardaUltima
 * replaces the file and then the entry, and LeUltima checks the entry before it reads the file
 * again. The index's byte total is the sum of its entries' file sizes, and its order counter is
 * never below an entry's order; eviction depends on both.
 */
#include "ultimas_respostas.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "plataforma/plataforma.h"

namespace satrede {
namespace {

// "satrede-ultima 1\nsessao <n>\nordem <n>\nchave <key>\n\n<reply bytes>":
// the reply as the device sent it, in its own code page, byte for byte.
constexpr std::string_view kCabecalho = "satrede-ultima 1\n";

bool Linha(const std::string& texto, size_t* pos, std::string_view nome,
           std::string* valor) {
  const size_t fim = texto.find('\n', *pos);
  // A name that matches holds no newline, so `fim` is at or past its end and the index stays in
  // range; the space required next keeps the value's length from going below zero. For "sessao
  // 123" at position 17, `fim` is 27 and the value is the 3 characters from 24.
  if (fim == std::string::npos || texto.compare(*pos, nome.size(), nome) != 0 ||
      texto[*pos + nome.size()] != ' ')
    return false;
  valor->assign(texto, *pos + nome.size() + 1, fim - *pos - nome.size() - 1);
  *pos = fim + 1;
  return true;
}

// Digits only, since strtoull by itself would also take leading spaces or a sign.
bool Numero(const std::string& t, unsigned long long maximo,
            unsigned long long* n) {
  if (t.empty() || t.size() > 20 ||
      t.find_first_not_of("0123456789") != std::string::npos)
    return false;
  *n = std::strtoull(t.c_str(), nullptr, 10);
  return *n <= maximo;
}

void Descarta(UltimasRespostas* u, int caixa, const char* motivo) {
  auto it = u->caixas.find(caixa);
  if (it == u->caixas.end()) return;
  RemoveArquivo(ArquivoUltima(*u, caixa));
  u->bytes -= it->second.bytes;
  std::fprintf(stderr,
               "satrede: resposta guardada do caixa %d (sess\xc3\xa3o %06d) "
               "descartada: %s\n",
               caixa, it->second.sessao, motivo);
  u->caixas.erase(it);
}

}  // namespace

std::string ArquivoUltima(const UltimasRespostas& u, int caixa) {
  return u.prefixo + ".caixa-" + std::to_string(caixa) + ".ultima";
}

std::string TextoUltima(int sessao, unsigned long long ordem,
                        const std::string& chave, const std::string& retorno) {
  std::string t(kCabecalho);
  t += "sessao " + std::to_string(sessao) + "\nordem " + std::to_string(ordem) +
       "\nchave " + chave + "\n\n";
  return t + retorno;
}

bool LeTextoUltima(const std::string& texto, UltimaResposta* u,
                   std::string* retorno) {
  if (texto.compare(0, kCabecalho.size(), kCabecalho) != 0) return false;
  size_t pos = kCabecalho.size();
  std::string sessao, ordem;
  unsigned long long s = 0, o = 0;
  if (!Linha(texto, &pos, "sessao", &sessao) ||
      !Linha(texto, &pos, "ordem", &ordem) ||
      !Linha(texto, &pos, "chave", &u->chave) || pos >= texto.size() ||
      texto[pos] != '\n' || !Numero(sessao, 999999, &s) ||
      !Numero(ordem, ~0ull, &o))
    return false;
  u->sessao = static_cast<int>(s);
  u->ordem = o;
  u->bytes = texto.size();
  if (retorno != nullptr) retorno->assign(texto, pos + 1);
  return true;
}

void CarregaUltima(UltimasRespostas* u, int caixa) {
  std::string texto, erro;
  bool ausente = false;
  const std::string arquivo = ArquivoUltima(*u, caixa);
  if (!LeArquivoInteiro(arquivo, &texto, &ausente, &erro)) {
    if (!ausente)
      std::fprintf(stderr, "satrede: resposta guardada ignorada: %s\n",
                   erro.c_str());
    return;
  }
  UltimaResposta r;
  if (!LeTextoUltima(texto, &r, nullptr)) {
    std::fprintf(stderr, "satrede: resposta guardada ignorada: %s malformado\n",
                 arquivo.c_str());
    return;
  }
  // Adds without taking off an earlier entry's size, so a checkout is to be loaded once, before a
  // reply of its own is kept.
  u->bytes += r.bytes;
  // Going on from the highest order loaded makes a reply kept after a restart count as newer than
  // those on disk.
  if (r.ordem > u->ordem) u->ordem = r.ordem;
  u->caixas[caixa] = std::move(r);
}

bool LeUltima(const UltimasRespostas& u, int caixa, int sessao,
              std::string* retorno) {
  auto it = u.caixas.find(caixa);
  if (it == u.caixas.end() || it->second.sessao != sessao) return false;
  std::string texto, erro;
  bool ausente = false;
  UltimaResposta r;
  // `retorno` may already be filled when the session comparison fails, so it counts only when the
  // result is true.
  return LeArquivoInteiro(ArquivoUltima(u, caixa), &texto, &ausente, &erro) &&
         LeTextoUltima(texto, &r, retorno) && r.sessao == sessao;
}

bool GuardaUltima(UltimasRespostas* u, int caixa, int sessao,
                  const std::string& retorno, const std::string& chave,
                  std::string* erro) {
  UltimaResposta r;
  r.sessao = sessao;
  r.chave = chave;
  r.ordem = u->ordem + 1;
  const std::string texto = TextoUltima(sessao, r.ordem, chave, retorno);
  r.bytes = texto.size();
  // The index changes only once the file is replaced, so a failed write leaves the earlier entry
  // and the order counter as they were.
  if (!SubstituiArquivo(ArquivoUltima(*u, caixa), texto, erro)) return false;
  u->ordem = r.ordem;
  auto it = u->caixas.find(caixa);
  if (it != u->caixas.end()) u->bytes -= it->second.bytes;
  u->bytes += r.bytes;
  u->caixas[caixa] = std::move(r);
  // The newest stays whatever its size; the oldest others go.
  while (u->caixas.size() > 1 &&
         (u->bytes > u->maxBytes || u->caixas.size() > u->maxCaixas)) {
    const bool porBytes = u->bytes > u->maxBytes;
    int velha = caixa;
    unsigned long long menor = ~0ull;
    // With orders 4 and 7 beside the new 8 and a cap of two checkouts, 4 is dropped and the loop
    // ends.
    for (const auto& [c, v] : u->caixas)
      if (c != caixa && v.ordem < menor) {
        menor = v.ordem;
        velha = c;
      }
    Descarta(u, velha,
             porBytes ? "limite de bytes (ultimas_max_bytes)"
                      : "limite de caixas (ultimas_max_caixas)");
  }
  return true;
}

}  // namespace satrede
