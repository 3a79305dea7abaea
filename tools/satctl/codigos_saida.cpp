/*
 * Turns a finished call into an exit status, looking at the transport code before the reply's own
 * result code.
 */
#include "codigos_saida.h"

#include <cstdio>
#include <vector>

#include "layouts.h"

namespace satctl {

namespace {

// CodigoErro's code when the request was written and no reply came in time.
constexpr std::int32_t kCodigoTempoEsgotado = 32768;

}  // namespace

bool FazTrabalhoFiscal(const Comando& comando) {
  return comando.exportacao == "EnviarDadosVenda" ||
         comando.exportacao == "CancelarUltimaVenda";
}

CodigoSaida SaidaDaResposta(const Comando& comando, std::string_view resposta,
                            std::int32_t codigoErro) {
  // Must precede the general test below, which would report a timed-out sale as a plain transport
  // failure.
  if (codigoErro == kCodigoTempoEsgotado && FazTrabalhoFiscal(comando))
    return kSaidaEmDuvida;
  if (codigoErro != 0) return kSaidaTransporte;
  const std::vector<std::string_view> campos = DivideCampos(resposta);
  if (campos.size() < 2) return kSaidaDispositivo;
  const std::string_view codigo = campos[1];
  if (comando.armazenada)
    return FamiliaDaResposta(resposta) != 0 && codigo.ends_with("000")
               ? kSaidaSucesso
               : kSaidaDispositivo;
  char sucesso[8];
  // The family is padded to two digits: 6 gives "06000", 10 gives "10000", and the whole field
  // must match.
  std::snprintf(sucesso, sizeof sucesso, "%02d000", comando.familia);
  return codigo == sucesso ? kSaidaSucesso : kSaidaDispositivo;
}

}  // namespace satctl
