// The two query exports.
#include <cstring>

#include "api/padrao_comando.h"
#include "satqelmo.h"
#include "state/buffer_retorno.h"
#include "state/status_erro.h"
#include "state/texto.h"
#include "state/trava_comandos.h"

namespace {
constexpr std::int32_t kLimiteConsulta = 2000;
}

extern "C" SATQELMO_EXPORT char* SATQELMO_API
ConsultarSAT(int32_t numeroSessao) {
  // Held to the end of the function, so that the reply and StatusErro read below still belong to
  // this exchange.
  GuardaTravaComandos trava;
  ExecutaComando("ConsultarSAT", numeroSessao, nullptr, kLimiteConsulta);
  // This is the address of BufferRetorno, so the text lasts until a later command writes its reply
  // there.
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
  // The code is the whole parameter text, so the stretch to mask starts at 0 and spans its full
  // length: 8 characters give {0, 8}.
  const TrechoSecreto segredos[] = {{0, std::strlen(codigo)}};
  ExecutaComando("ConsultarStatusOperacional", numeroSessao, codigo,
                 kLimiteConsulta, segredos);
  return FinalizaComando();
}
