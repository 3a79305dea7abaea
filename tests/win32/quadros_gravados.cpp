/*
 * Reads the whole recording again on each call and cuts it, from a byte offset, into frames by
 * their length fields.
 */
#include "quadros_gravados.h"

#include "ambiente.h"

std::size_t TamanhoGravacao() { return LeArquivo(QuadrosSat()).size(); }

std::vector<QuadroGravado> QuadrosGravadosDesde(std::size_t inicio) {
  const std::string bytes = LeArquivo(QuadrosSat());
  std::vector<QuadroGravado> quadros;
  std::size_t p = inicio;
  while (p + 8 <= bytes.size()) {
    std::uint32_t l = 0;
    for (int i = 0; i < 4; ++i)
      l |= std::uint32_t{static_cast<unsigned char>(bytes[p + 4 + i])} << 8 * i;
    // The loop condition keeps this subtraction from going below zero; l = 5 needs 8 + 5 + 1 = 14
    // bytes from p.
    if (bytes.size() - p - 8 < std::size_t{l} + 1) break;
    QuadroGravado q;
    q.bruto = bytes.substr(p, 8 + std::size_t{l} + 1);
    q.sequencia = static_cast<std::uint8_t>(bytes[p + 1]);
    q.carga = bytes.substr(p + 8, l);
    p += q.bruto.size();
    quadros.push_back(std::move(q));
  }
  return quadros;
}
