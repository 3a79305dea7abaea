#include "api/padrao_comando.h"

#include <memory>
#include <new>

#include "api/buffer_retorno.h"
#include "api/log.h"
#include "api/status_erro.h"
#include "api/varredura.h"

void PosProcessamentoPadrao(std::size_t capacidadeCodigo) {
  if (StatusErro.codigo != kCodigoSucesso) return;
  std::unique_ptr<char[]> codigo(new (std::nothrow) char[capacidadeCodigo]());
  std::unique_ptr<char[]> mensagem(
      new (std::nothrow) char[kTamanhoTextoMensagem]());
  if (!codigo || !mensagem) return;
  const CampoVarrido campos[] = {{codigo.get(), capacidadeCodigo},
                                 {mensagem.get(), kTamanhoTextoMensagem}};
  if (VarreCampos(BufferRetorno, campos) >= 2)
    ComponhaMensagemStatus(codigo.get(), mensagem.get());
}

void ExecutaComando(const char* comando, std::int32_t sessao,
                    const char* parametros, std::int32_t limiteMs,
                    std::span<const TrechoSecreto> segredos) {
  EnviaComando(comando, sessao, parametros, BufferRetorno, limiteMs, -1,
               segredos);
}

char* FinalizaComando() {
  GravaLog(BufferRetorno);
  return BufferRetorno;
}
