/*
 * Splits a request at its first two '|' and masks secret parameters in a copy of the same length.
 * MascaraSegredos relies on LeRequisicao to find the command and where the parameters begin.
 */
#include "sim/linha/requisicao.h"

#include <algorithm>

namespace satsim {

RequisicaoSat LeRequisicao(std::span<const uint8_t> carga) {
  RequisicaoSat r;
  auto campoAte = [&](std::span<const uint8_t>::iterator de) {
    return std::find(de, carga.end(), uint8_t{'|'});
  };
  auto fimSessao = campoAte(carga.begin());
  r.sessao.assign(carga.begin(), fimSessao);
  // Without a '|' the whole payload is the session. "7|X" also leaves temParametros false, while
  // "7|X|" sets it with empty parameters.
  if (fimSessao == carga.end()) return r;
  auto fimComando = campoAte(fimSessao + 1);
  r.comando.assign(fimSessao + 1, fimComando);
  if (fimComando == carga.end()) return r;
  r.temParametros = true;
  r.parametros.assign(fimComando + 1, carga.end());
  return r;
}

std::vector<uint8_t> MascaraSegredos(std::span<const uint8_t> carga) {
  std::vector<uint8_t> m(carga.begin(), carga.end());
  const RequisicaoSat r = LeRequisicao(carga);
  if (!r.temParametros || r.comando == "ConsultarSAT") return m;
  const bool troca = r.comando == "TrocarCodigoDeAtivacaoSAT";
  // The secret parameters, counted from 0; the code change's last one runs
  // to the end.
  std::vector<size_t> segredos = {0};
  if (r.comando == "AtivarSAT") segredos = {1};
  if (troca) segredos = {0, 2, 3};
  // The parameters are the tail: in "123|X|abc|d" they take 5 of 11 bytes and start at offset 6.
  auto de = m.begin() + static_cast<ptrdiff_t>(m.size() - r.parametros.size());
  // Stops at the last secret field, so segredos must stay in ascending order.
  for (size_t campo = 0; campo <= segredos.back(); ++campo) {
    const auto ate =
        troca && campo == 3 ? m.end() : std::find(de, m.end(), uint8_t{'|'});
    if (std::find(segredos.begin(), segredos.end(), campo) != segredos.end())
      std::fill(de, ate, uint8_t{'*'});
    if (ate == m.end()) break;
    de = ate + 1;
  }
  return m;
}

}  // namespace satsim
