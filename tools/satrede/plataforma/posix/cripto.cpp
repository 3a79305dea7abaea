// The secrets' primitives from OpenSSL's libcrypto.
#include "plataforma/cripto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstdlib>

namespace satrede {

// Hashing, key derivation, HMAC, random bytes, comparison and wiping each go straight to one
// libcrypto call, with no state kept between them. A failed HMAC or random draw ends the process.
Resumo Sha256(std::string_view dados) {
  Resumo r;
  SHA256(reinterpret_cast<const unsigned char*>(dados.data()), dados.size(),
         r.data());
  return r;
}

Resumo Pbkdf2Sha256(std::string_view senha,
                    const std::vector<unsigned char>& sal, int iteracoes) {
  Resumo r;
  PKCS5_PBKDF2_HMAC(senha.data(), static_cast<int>(senha.size()), sal.data(),
                    static_cast<int>(sal.size()), iteracoes, EVP_sha256(),
                    static_cast<int>(r.size()), r.data());
  return r;
}

Resumo HmacSha256(const unsigned char* chave, size_t n,
                  std::string_view dados) {
  Resumo r;
  unsigned int tamanho = 0;
  if (HMAC(EVP_sha256(), chave, static_cast<int>(n),
           reinterpret_cast<const unsigned char*>(dados.data()), dados.size(),
           r.data(), &tamanho) == nullptr)
    std::abort();
  return r;
}

void BytesAleatorios(unsigned char* destino, size_t n) {
  // Anything but 1 means the buffer may not hold random bytes, so no caller gets to use it.
  if (RAND_bytes(destino, static_cast<int>(n)) != 1) std::abort();
}

bool IguaisTempoConstante(const void* a, const void* b, size_t n) {
  // The time taken depends on n, not on where the bytes differ.
  return CRYPTO_memcmp(a, b, n) == 0;
}

// Unlike a plain memset before a free, this wipe is not optimized away.
void ApagaMemoria(void* p, size_t n) { OPENSSL_cleanse(p, n); }

}  // namespace satrede
