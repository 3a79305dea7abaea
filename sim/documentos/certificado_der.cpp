#include "sim/documentos/certificado_der.h"

#include <cstdint>
#include <optional>
#include <string>

#include "sim/linha/base64.h"

namespace satsim {

namespace {

struct Tlv {
  uint8_t etiqueta = 0;
  size_t inicioConteudo = 0;
  size_t fim = 0;
};

// The DER element starting at `de`, inside [de, ate).
std::optional<Tlv> LeTlv(const std::string& d, size_t de, size_t ate) {
  if (ate - de < 2) return std::nullopt;
  Tlv t;
  t.etiqueta = static_cast<uint8_t>(d[de]);
  const uint8_t primeiro = static_cast<uint8_t>(d[de + 1]);
  size_t i = de + 2;
  size_t tamanho = primeiro;
  if (primeiro & 0x80) {
    const size_t bytes = primeiro & 0x7F;
    if (bytes == 0 || bytes > 4 || ate - i < bytes) return std::nullopt;
    tamanho = 0;
    for (size_t k = 0; k < bytes; ++k)
      tamanho = tamanho << 8 | static_cast<uint8_t>(d[i++]);
    if (tamanho < 0x80) return std::nullopt;  // DER uses the short form
  }
  if (ate - i < tamanho) return std::nullopt;
  t.inicioConteudo = i;
  t.fim = i + tamanho;
  return t;
}

}  // namespace

bool CertificadoDerValido(std::string_view base64) {
  std::string limpo;
  for (char c : base64)
    if (c != '\r' && c != '\n') limpo.push_back(c);
  std::string der;
  if (limpo.empty() || !DecodificaBase64(limpo, &der)) return false;
  const auto externo = LeTlv(der, 0, der.size());
  if (!externo || externo->etiqueta != 0x30 || externo->fim != der.size())
    return false;
  size_t p = externo->inicioConteudo;
  for (uint8_t esperada : {uint8_t{0x30}, uint8_t{0x30}, uint8_t{0x03}}) {
    const auto parte = LeTlv(der, p, externo->fim);
    if (!parte || parte->etiqueta != esperada) return false;
    p = parte->fim;
  }
  return p == externo->fim;
}

}  // namespace satsim
