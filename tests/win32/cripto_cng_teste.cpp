// The simulator's CNG crypto file, run under Wine: prints the SHA-256 of a
// file and writes its RSA-SHA256 signature, for openssl to check against the
// key's public half.
//
//   cripto_cng_teste.exe DADOS ASSINATURA
#include <cstdio>
#include <vector>

#include "sim/cripto/cripto.h"

namespace {

std::vector<uint8_t> Le(const char* caminho) {
  std::vector<uint8_t> dados;
  if (std::FILE* f = std::fopen(caminho, "rb")) {
    uint8_t bloco[4096];
    std::size_t n;
    while ((n = std::fread(bloco, 1, sizeof bloco, f)) > 0)
      dados.insert(dados.end(), bloco, bloco + n);
    std::fclose(f);
  }
  return dados;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::vector<uint8_t> dados = Le(argv[1]);
  for (uint8_t b : satsim::cripto::Sha256(dados)) std::printf("%02x", b);
  std::printf("\n");
  const std::vector<uint8_t> assinatura =
      satsim::cripto::AssinaRsaSha256(dados);
  if (assinatura.empty()) return 1;
  std::FILE* f = std::fopen(argv[2], "wb");
  if (f == nullptr) return 1;
  std::fwrite(assinatura.data(), 1, assinatura.size(), f);
  return std::fclose(f) == 0 ? 0 : 1;
}
