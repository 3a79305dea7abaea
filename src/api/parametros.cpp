/*
 * Turns host values into pieces and joins them into one parameter text. The pieces are views that
 * own nothing, so the host texts and Decimal objects behind them must outlive the join.
 */
#include "api/parametros.h"

#include <cstdio>

#include "state/texto.h"

PecaParametro Texto(const char* texto) { return {TextoOuVazio(texto)}; }

PecaParametro Segredo(const char* texto) { return {TextoOuVazio(texto), true}; }

Decimal::Decimal(const char* formato, std::int32_t valor) {
  // Longer output is cut to 15 characters; "%02d" with 7 gives "07".
  std::snprintf(texto_, sizeof texto_, formato, valor);
}

bool ParametrosCabemNoQuadro(const char* comando, std::int32_t sessao,
                             std::initializer_list<PecaParametro> pecas) {
  // In 64 bits, so that pieces that fill a 32-bit address space between
  // them (one text passed twice) cannot wrap the sum.
  std::uint64_t tamanho = TamanhoPrefixoRequisicao(comando, sessao);
  // Without this test an empty list would wrap size() - 1 to a huge number.
  if (pecas.size() > 1) tamanho += pecas.size() - 1;
  for (const PecaParametro& peca : pecas) tamanho += peca.texto.size();
  return tamanho <= kMaximoPayloadRequisicao;
}

TextoParametros MontaParametros(std::initializer_list<PecaParametro> pecas) {
  TextoParametros p;
  std::size_t tamanho = pecas.size();
  for (const PecaParametro& peca : pecas) tamanho += peca.texto.size();
  p.texto.reserve(tamanho);
  for (const PecaParametro& peca : pecas) {
    // Compares addresses, not texts, so an empty or repeated piece still gets its separator.
    if (&peca != pecas.begin()) p.texto += '|';
    // The offset is taken before the piece is appended: "12" followed by the secret "abc" gives
    // {3, 3}.
    if (peca.secreta) p.segredos.push_back({p.texto.size(), peca.texto.size()});
    p.texto += peca.texto;
  }
  return p;
}
