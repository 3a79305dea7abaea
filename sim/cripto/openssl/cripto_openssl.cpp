// The device's cryptography on OpenSSL's libcrypto.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

#include "sim/cripto/cripto.h"
#include "sim/cripto/material.h"

namespace satsim::cripto {

namespace {

// Lets unique_ptr free the key on each early return.
struct LiberaChave {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct LiberaContexto {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

}  // namespace

std::array<uint8_t, 32> Sha256(std::span<const uint8_t> dados) {
  std::array<uint8_t, 32> resumo{};
  unsigned int n = 0;
  EVP_Digest(dados.data(), dados.size(), resumo.data(), &n, EVP_sha256(),
             nullptr);
  return resumo;
}

std::vector<uint8_t> AssinaRsaSha256(std::span<const uint8_t> dados) {
  const std::span<const uint8_t> der = ChavePrivadaPkcs1Der();
  // d2i_PrivateKey advances the pointer it is given, so it gets this copy.
  const unsigned char* p = der.data();
  // Decoded on every call, so a key set by SubstituiMaterial counts from the next signature.
  std::unique_ptr<EVP_PKEY, LiberaChave> chave(
      d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &p, static_cast<long>(der.size())));
  std::unique_ptr<EVP_MD_CTX, LiberaContexto> ctx(EVP_MD_CTX_new());
  // No padding is set because PKCS#1 v1.5 is libcrypto's default for RSA keys.
  if (!chave || !ctx ||
      EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr,
                         chave.get()) != 1)
    return {};
  size_t n = 0;
  // With a null buffer this only asks for the largest signature size; the second call signs and
  // sets the real length, hence the resize.
  if (EVP_DigestSign(ctx.get(), nullptr, &n, dados.data(), dados.size()) != 1)
    return {};
  std::vector<uint8_t> assinatura(n);
  if (EVP_DigestSign(ctx.get(), assinatura.data(), &n, dados.data(),
                     dados.size()) != 1)
    return {};
  assinatura.resize(n);
  return assinatura;
}

}  // namespace satsim::cripto
