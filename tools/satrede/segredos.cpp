/*
 * Turns secrets into self-describing hash strings and checks secrets against them. A check splits
 * the stored string, computes the hash again with the algorithm, salt and iterations found there,
 * and compares the two as hexadecimal text. Validation uses the same parser, so a string it
 * accepts is one a check can work with.
 */
#include "segredos.h"

#include <cstring>
#include <vector>

#include "plataforma/cripto.h"

namespace satrede {
namespace {

std::string Hexa(const unsigned char* p, size_t n) {
  static const char kDigitos[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    // The high half goes first: 0xA7 becomes "a7".
    s.push_back(kDigitos[p[i] >> 4]);
    s.push_back(kDigitos[p[i] & 15]);
  }
  return s;
}

// Takes lower-case digits only, as Hexa writes them: values are compared as text, so an upper-case
// hash would never match. Empty or odd-length text is refused.
bool DeHexa(std::string_view h, std::vector<unsigned char>* bytes) {
  if (h.size() % 2 != 0 || h.empty()) return false;
  bytes->clear();
  for (size_t i = 0; i < h.size(); i += 2) {
    unsigned v = 0;
    for (char c : h.substr(i, 2)) {
      // Each digit moves the earlier one up four bits: "3f" gives 3, then 3 * 16 + 15 = 63.
      v <<= 4;
      if (c >= '0' && c <= '9')
        v |= c - '0';
      else if (c >= 'a' && c <= 'f')
        v |= c - 'a' + 10;
      else
        return false;
    }
    bytes->push_back(static_cast<unsigned char>(v));
  }
  return true;
}

std::string Hexa(const Resumo& r) { return Hexa(r.data(), r.size()); }

struct Partes {
  bool pbkdf2 = false;
  int iteracoes = 0;
  std::vector<unsigned char> sal;
  std::string valor;
};

// On false, p may be partly filled and must not be used.
bool Separa(std::string_view hash, Partes* p) {
  constexpr std::string_view kSha = "sha256$", kPb = "pbkdf2-sha256$";
  std::vector<unsigned char> bytes;
  if (hash.substr(0, kSha.size()) == kSha) {
    p->valor = std::string(hash.substr(kSha.size()));
    // valor keeps the text for the later comparison; the decoded bytes only prove that it holds 32
    // bytes, that is 64 digits.
    return DeHexa(p->valor, &bytes) && bytes.size() == 32;
  }
  if (hash.substr(0, kPb.size()) != kPb) return false;
  hash.remove_prefix(kPb.size());
  const size_t a = hash.find('$');
  if (a == std::string_view::npos) return false;
  const size_t b = hash.find('$', a + 1);
  if (b == std::string_view::npos) return false;
  int it = 0;
  for (char c : hash.substr(0, a)) {
    // The limit is tested before multiplying, so the largest result is 100000000 * 10 + 9, which
    // fits an int. An empty count leaves 0 and is refused below.
    if (c < '0' || c > '9' || it > 100000000) return false;
    it = it * 10 + (c - '0');
  }
  p->pbkdf2 = true;
  p->iteracoes = it;
  p->valor = std::string(hash.substr(b + 1));
  return it > 0 && DeHexa(hash.substr(a + 1, b - a - 1), &p->sal) &&
         DeHexa(p->valor, &bytes) && bytes.size() == 32;
}

}  // namespace

std::string HashToken(std::string_view token) {
  return "sha256$" + Hexa(Sha256(token));
}

std::string HashSenha(std::string_view senha, int iteracoes) {
  // A fresh salt each time makes two hashes of the same password differ, so they can be checked
  // only through ConfereSegredo, not by comparing them.
  std::vector<unsigned char> sal(16);
  BytesAleatorios(sal.data(), sal.size());
  return "pbkdf2-sha256$" + std::to_string(iteracoes) + "$" +
         Hexa(sal.data(), sal.size()) + "$" +
         Hexa(Pbkdf2Sha256(senha, sal, iteracoes));
}

std::string GeraToken() {
  unsigned char b[32];
  BytesAleatorios(b, sizeof b);
  const std::string token = Hexa(b, sizeof b);
  // Only the raw bytes are wiped; the returned token is the secret in clear, 64 digits long.
  ApagaMemoria(b, sizeof b);
  return token;
}

bool HashValido(std::string_view hash) {
  Partes p;
  return Separa(hash, &p);
}

bool ConfereSegredo(std::string_view segredo, std::string_view hash) {
  Partes p;
  if (!Separa(hash, &p)) return false;
  const std::string calculado = Hexa(
      p.pbkdf2 ? Pbkdf2Sha256(segredo, p.sal, p.iteracoes) : Sha256(segredo));
  // The sizes are compared first because the comparison reads the same number of bytes from both.
  return calculado.size() == p.valor.size() &&
         IguaisTempoConstante(calculado.data(), p.valor.data(), p.valor.size());
}

void Apaga(char* texto) {
  // The length is taken before the wipe and stops at the first null, so the text must be
  // terminated; afterwards it reads as empty.
  if (texto != nullptr) ApagaMemoria(texto, std::strlen(texto));
}

}  // namespace satrede
