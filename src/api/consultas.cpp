// The two query exports.
#include <cstring>

#include "api/buffer_retorno.h"
#include "api/padrao_comando.h"
#include "api/status_erro.h"
#include "api/texto.h"
#include "api/trava_comandos.h"
#include "satqelmo.h"

namespace {
constexpr std::int32_t kLimiteConsulta = 2000;
}

extern "C" SATQELMO_EXPORT char* SATQELMO_API
ConsultarSAT(int32_t numeroSessao) {
  GuardaTravaComandos trava;
  ExecutaComando("ConsultarSAT", numeroSessao, nullptr, kLimiteConsulta);
  char* resposta = FinalizaComando();
  // The whole reply becomes the status message when it fits.
  if (StatusErro.codigo == kCodigoSucesso &&
      std::strlen(BufferRetorno) < kTamanhoMensagemStatus)
    DefineMensagemStatus(BufferRetorno);
  return resposta;
}

extern "C" SATQELMO_EXPORT char* SATQELMO_API
ConsultarStatusOperacional(int32_t numeroSessao, const char* codigoAtivacao) {
  GuardaTravaComandos trava;
  const char* codigo = TextoOuVazio(codigoAtivacao);
  const TrechoSecreto segredos[] = {{0, std::strlen(codigo)}};
  ExecutaComando("ConsultarStatusOperacional", numeroSessao, codigo,
                 kLimiteConsulta, segredos);
  return FinalizaComando();
}
