/*
 * Splits a request's bytes at the first two '|' and, the other way, writes text fields out with
 * '|'; neither direction escapes a '|' inside a field.
 */
#include "sim/requisicao.h"

#include <algorithm>

namespace satsim {

// "12|Cmd|a|b" gives "12", "Cmd" and "a|b". With no '|' at all, the whole text is the session.
RequisicaoSat LeRequisicao(std::span<const uint8_t> carga) {
  RequisicaoSat r;
  auto campoAte = [&](std::span<const uint8_t>::iterator de) {
    return std::find(de, carga.end(), uint8_t{'|'});
  };
  auto fimSessao = campoAte(carga.begin());
  r.sessao.assign(carga.begin(), fimSessao);
  if (fimSessao == carga.end()) return r;
  auto fimComando = campoAte(fimSessao + 1);
  r.comando.assign(fimSessao + 1, fimComando);
  if (fimComando == carga.end()) return r;
  // Tells "12|Cmd|", with empty parameters, from "12|Cmd", with none.
  r.temParametros = true;
  r.parametros.assign(fimComando + 1, carga.end());
  return r;
}

std::string CamposFechados(std::initializer_list<std::string_view> campos) {
  std::string texto;
  for (std::string_view c : campos) {
    texto.append(c);
    texto.push_back('|');
  }
  return texto;
}

std::string JuntaCampos(std::initializer_list<std::string_view> campos) {
  std::string texto;
  bool primeiro = true;
  for (std::string_view c : campos) {
    if (!primeiro) texto.push_back('|');
    texto.append(c);
    primeiro = false;
  }
  return texto;
}

}  // namespace satsim
