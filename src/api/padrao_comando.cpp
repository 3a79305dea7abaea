/*
 * Runs a command's exchange into the shared BufferRetorno, builds the status message from the
 * fields found there, and logs the reply. Each step reads what the exchange left, so the exchange
 * must come first.
 */
#include "api/padrao_comando.h"

#include "api/varredura.h"
#include "state/buffer_retorno.h"
#include "state/log.h"
#include "state/status_erro.h"

void PosProcessamentoPadrao(std::size_t capacidadeCodigo) {
  if (StatusErro.codigo != kCodigoSucesso) return;
  CampoVarrido campos[] = {{capacidadeCodigo}, {kTamanhoTextoMensagem}};
  if (VarreCampos(BufferRetorno, campos) >= 2)
    ComponhaMensagemStatus(campos[0].valor, campos[1].valor);
}

void ExecutaComando(const char* comando, std::int32_t sessao,
                    const char* parametros, std::int32_t limiteMs,
                    std::span<const TrechoSecreto> segredos) {
  // The -1 selects text mode; a binary payload passes its byte count here instead.
  EnviaComando(comando, sessao, parametros, BufferRetorno, limiteMs, -1,
               segredos);
}

char* FinalizaComando() {
  GravaLog(BufferRetorno);
  return BufferRetorno;
}
