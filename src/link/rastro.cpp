/*
 * Joins prefix, text and end in one stack buffer, shortening the text where needed, and hands the
 * terminated line to the platform.
 */
#include "link/rastro.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/plataforma.h"

void RastreiaLinha(std::string_view prefixo, std::string_view texto,
                   std::string_view fim) {
  std::array<char, kMaximoLinhaRastro + 1> linha;
  constexpr std::string_view marca = kMarcaCorte;
  // The prefix and the line end are the library's own and short; only the
  // text is cut.
  prefixo = prefixo.substr(0, kMaximoLinhaRastro / 4);
  fim = fim.substr(0, kMaximoLinhaRastro / 4);
  // At least 2048 remain, so subtracting the 12-byte mark cannot wrap: a 7-byte prefix and 1-byte
  // end leave 4088, of which a cut text keeps 4076.
  const std::size_t livre = kMaximoLinhaRastro - prefixo.size() - fim.size();
  const bool cortado = texto.size() > livre;
  if (cortado) texto = texto.substr(0, livre - marca.size());
  char* p = linha.data();
  for (std::string_view parte :
       {prefixo, texto, cortado ? marca : std::string_view(), fim}) {
    if (parte.empty()) continue;
    std::memcpy(p, parte.data(), parte.size());
    p += parte.size();
  }
  *p = '\0';
  PlataformaRastro(linha.data());
}
