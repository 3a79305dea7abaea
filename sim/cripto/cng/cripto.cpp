// The simulator's hashing and signing on Windows CNG (bcrypt.dll, on every
// Windows a shop runs): SHA-256, and RSA PKCS#1 v1.5 signatures with the
// device's key. The key's PKCS#1 DER is decoded by crypt32
// (CryptDecodeObjectEx) into the legacy private-key blob, whose fields are
// turned into the BCRYPT_RSAPRIVATE_BLOB that CNG imports; the key is
// imported once and kept for the process.
#include "sim/cripto/cripto.h"

#include <cstring>
#include <memory>

#include "sim/cripto/material.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// windows.h first: both build on its types.
#include <bcrypt.h>
#include <wincrypt.h>

namespace satsim::cripto {

namespace {

bool Certo(NTSTATUS s) { return s >= 0; }

struct LiberaLocal {
  void operator()(BYTE* p) const { LocalFree(p); }
};

struct Provedor {
  BCRYPT_ALG_HANDLE algoritmo = nullptr;
  explicit Provedor(const wchar_t* nome) {
    if (!Certo(BCryptOpenAlgorithmProvider(&algoritmo, nome, nullptr, 0)))
      algoritmo = nullptr;
  }
  ~Provedor() {
    if (algoritmo != nullptr) BCryptCloseAlgorithmProvider(algoritmo, 0);
  }
};

// `n` little-endian bytes at `origem`, big-endian at the end of `destino`.
void AcrescentaInvertido(std::vector<uint8_t>& destino, const BYTE* origem,
                         DWORD n) {
  for (DWORD i = n; i > 0; --i) destino.push_back(origem[i - 1]);
}

// The device's key as CNG takes it, or empty when it does not decode.
std::vector<uint8_t> BlobChavePrivada() {
  const std::span<const uint8_t> der = ChavePrivadaPkcs1Der();
  BYTE* legado = nullptr;
  DWORD tamanho = 0;
  if (!CryptDecodeObjectEx(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING,
                           PKCS_RSA_PRIVATE_KEY, der.data(),
                           static_cast<DWORD>(der.size()),
                           CRYPT_DECODE_ALLOC_FLAG, nullptr, &legado, &tamanho))
    return {};
  const std::unique_ptr<BYTE, LiberaLocal> libera(legado);
  // BLOBHEADER, RSAPUBKEY, then modulus, prime1 and prime2 little-endian.
  constexpr DWORD kCabecalho = sizeof(BLOBHEADER) + sizeof(RSAPUBKEY);
  if (tamanho < kCabecalho) return {};
  RSAPUBKEY rsa;
  std::memcpy(&rsa, legado + sizeof(BLOBHEADER), sizeof rsa);
  const DWORD modulo = rsa.bitlen / 8, primo = rsa.bitlen / 16;
  if (rsa.magic != 0x32415352 /* "RSA2" */ || modulo == 0 ||
      tamanho < kCabecalho + modulo + 2 * primo)
    return {};
  const BYTE* p = legado + kCabecalho;

  BYTE expoente[4];
  std::memcpy(expoente, &rsa.pubexp, sizeof expoente);
  DWORD bytesExpoente = sizeof expoente;
  while (bytesExpoente > 1 && expoente[bytesExpoente - 1] == 0) --bytesExpoente;

  BCRYPT_RSAKEY_BLOB cabecalho{};
  cabecalho.Magic = BCRYPT_RSAPRIVATE_MAGIC;
  cabecalho.BitLength = rsa.bitlen;
  cabecalho.cbPublicExp = bytesExpoente;
  cabecalho.cbModulus = modulo;
  cabecalho.cbPrime1 = primo;
  cabecalho.cbPrime2 = primo;
  std::vector<uint8_t> blob(sizeof cabecalho);
  std::memcpy(blob.data(), &cabecalho, sizeof cabecalho);
  AcrescentaInvertido(blob, expoente, bytesExpoente);
  AcrescentaInvertido(blob, p, modulo);
  AcrescentaInvertido(blob, p + modulo, primo);
  AcrescentaInvertido(blob, p + modulo + primo, primo);
  return blob;
}

struct Chave {
  Provedor rsa{BCRYPT_RSA_ALGORITHM};
  BCRYPT_KEY_HANDLE chave = nullptr;
  Chave() {
    std::vector<uint8_t> blob = BlobChavePrivada();
    if (rsa.algoritmo == nullptr || blob.empty() ||
        !Certo(BCryptImportKeyPair(rsa.algoritmo, nullptr,
                                   BCRYPT_RSAPRIVATE_BLOB, &chave, blob.data(),
                                   static_cast<ULONG>(blob.size()), 0)))
      chave = nullptr;
    SecureZeroMemory(blob.data(), blob.size());
  }
  ~Chave() {
    if (chave != nullptr) BCryptDestroyKey(chave);
  }
};

}  // namespace

std::array<uint8_t, 32> Sha256(std::span<const uint8_t> dados) {
  std::array<uint8_t, 32> resumo{};
  static const Provedor sha256(BCRYPT_SHA256_ALGORITHM);
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (sha256.algoritmo == nullptr ||
      !Certo(
          BCryptCreateHash(sha256.algoritmo, &hash, nullptr, 0, nullptr, 0, 0)))
    return resumo;
  // In pieces: BCryptHashData takes a 32-bit length.
  constexpr std::size_t kPedaco = 1u << 30;
  bool certo = true;
  for (std::size_t i = 0; certo && i < dados.size(); i += kPedaco) {
    const ULONG n = static_cast<ULONG>(std::min(kPedaco, dados.size() - i));
    certo =
        Certo(BCryptHashData(hash, const_cast<PUCHAR>(dados.data() + i), n, 0));
  }
  if (!certo || !Certo(BCryptFinishHash(hash, resumo.data(),
                                        static_cast<ULONG>(resumo.size()), 0)))
    resumo.fill(0);
  BCryptDestroyHash(hash);
  return resumo;
}

std::vector<uint8_t> AssinaRsaSha256(std::span<const uint8_t> dados) {
  static const Chave chave;
  if (chave.chave == nullptr) return {};
  std::array<uint8_t, 32> resumo = Sha256(dados);
  BCRYPT_PKCS1_PADDING_INFO preenchimento{BCRYPT_SHA256_ALGORITHM};
  ULONG tamanho = 0;
  if (!Certo(BCryptSignHash(chave.chave, &preenchimento, resumo.data(),
                            static_cast<ULONG>(resumo.size()), nullptr, 0,
                            &tamanho, BCRYPT_PAD_PKCS1)))
    return {};
  std::vector<uint8_t> assinatura(tamanho);
  if (!Certo(BCryptSignHash(chave.chave, &preenchimento, resumo.data(),
                            static_cast<ULONG>(resumo.size()),
                            assinatura.data(), tamanho, &tamanho,
                            BCRYPT_PAD_PKCS1)))
    return {};
  assinatura.resize(tamanho);
  return assinatura;
}

}  // namespace satsim::cripto
