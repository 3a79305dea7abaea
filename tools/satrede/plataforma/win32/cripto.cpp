// The secrets' primitives from Windows' CNG (bcrypt.dll).
#include <windows.h>
// After windows.h.
#include <bcrypt.h>

#include <cstdlib>

#include "plataforma/cripto.h"

namespace satrede {
namespace {

// The hash, the HMAC and the key derivation run on two SHA-256 provider handles, opened on first
// use and never closed. Sha256 and HmacSha256 share Resume and differ only in the handle and key
// they pass; Pbkdf2Sha256 hands the HMAC handle straight to CNG. A failure to open, hash, derive
// or draw random bytes aborts the process, so no caller sees a half-filled result.
BCRYPT_ALG_HANDLE Abre(ULONG opcoes) {
  BCRYPT_ALG_HANDLE h = nullptr;
  if (BCryptOpenAlgorithmProvider(&h, BCRYPT_SHA256_ALGORITHM, nullptr,
                                  opcoes) != 0)
    std::abort();
  return h;
}

// The algorithm, opened once: as an HMAC for PBKDF2, plain for the hash.
BCRYPT_ALG_HANDLE Algoritmo(bool hmac) {
  // The HMAC flag is fixed when a handle is opened, hence two of them; static initialization runs
  // once even when threads race here.
  static const BCRYPT_ALG_HANDLE simples = Abre(0);
  static const BCRYPT_ALG_HANDLE comChave = Abre(BCRYPT_ALG_HANDLE_HMAC_FLAG);
  return hmac ? comChave : simples;
}

// SHA-256 of `dados`, keyed by `chave` (an HMAC) when `alg` is the HMAC
// handle.
Resumo Resume(BCRYPT_ALG_HANDLE alg, const unsigned char* chave, size_t n,
              std::string_view dados) {
  Resumo r;
  BCRYPT_HASH_HANDLE h = nullptr;
  // With no buffer given for the hash object, CNG allocates it and BCryptDestroyHash frees it. The
  // chain stops at the first step that fails.
  if (BCryptCreateHash(alg, &h, nullptr, 0, const_cast<PUCHAR>(chave),
                       static_cast<ULONG>(n), 0) != 0 ||
      BCryptHashData(h,
                     reinterpret_cast<PUCHAR>(const_cast<char*>(dados.data())),
                     static_cast<ULONG>(dados.size()), 0) != 0 ||
      BCryptFinishHash(h, r.data(), static_cast<ULONG>(r.size()), 0) != 0)
    std::abort();
  BCryptDestroyHash(h);
  return r;
}

}  // namespace

Resumo Sha256(std::string_view dados) {
  return Resume(Algoritmo(false), nullptr, 0, dados);
}

Resumo Pbkdf2Sha256(std::string_view senha,
                    const std::vector<unsigned char>& sal, int iteracoes) {
  Resumo r;
  if (BCryptDeriveKeyPBKDF2(
          Algoritmo(true),
          reinterpret_cast<PUCHAR>(const_cast<char*>(senha.data())),
          static_cast<ULONG>(senha.size()), const_cast<PUCHAR>(sal.data()),
          static_cast<ULONG>(sal.size()), static_cast<ULONGLONG>(iteracoes),
          r.data(), static_cast<ULONG>(r.size()), 0) != 0)
    std::abort();
  return r;
}

Resumo HmacSha256(const unsigned char* chave, size_t n,
                  std::string_view dados) {
  return Resume(Algoritmo(true), chave, n, dados);
}

void BytesAleatorios(unsigned char* destino, size_t n) {
  // A null algorithm handle is accepted only together with the system-preferred flag.
  if (BCryptGenRandom(nullptr, destino, static_cast<ULONG>(n),
                      BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
    std::abort();
}

bool IguaisTempoConstante(const void* a, const void* b, size_t n) {
  const volatile unsigned char* x = static_cast<const unsigned char*>(a);
  const volatile unsigned char* y = static_cast<const unsigned char*>(b);
  unsigned char diferenca = 0;
  // No early exit: 0x41 against 0x43 leaves 0x02 set to the end, whatever follows. With n of 0 the
  // two count as equal.
  for (size_t i = 0; i < n; ++i) diferenca |= x[i] ^ y[i];
  return diferenca == 0;
}

void ApagaMemoria(void* p, size_t n) { SecureZeroMemory(p, n); }

}  // namespace satrede
