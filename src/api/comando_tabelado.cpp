/*
 * Runs one table command from its parameter pieces to the finished reply, under the command lock.
 * A request that fits the frame goes through ExecutaComando; one that does not, or that throws on
 * the way, is refused into BufferRetorno. In each case the row's posProcessamento then picks the
 * steps that run before FinalizaComando gives the address to return.
 */
#include "api/comando_tabelado.h"

#include "api/padrao_comando.h"
#include "api/pos_processamento.h"
#include "state/buffer_retorno.h"
#include "state/trava_comandos.h"

namespace {

// Markers and positions of the two document steps.
constexpr char kMarcadorCancelamento[] = "7000";
constexpr std::size_t kSeparadoresCancelamento = 6;
constexpr char kMarcadorExtracaoLog[] = "15000";
constexpr std::size_t kSeparadoresExtracaoLog = 5;

void PosProcessa(const DescritorComando& comando) {
  switch (comando.posProcessamento) {
    case PosProcessamento::padrao:
      PosProcessamentoPadrao(comando.capacidadeCodigo);
      break;
    case PosProcessamento::cancelamento:
      PosProcessamentoCancelamento(comando.capacidadeCodigo);
      PassoDocumento(kMarcadorCancelamento, kSeparadoresCancelamento);
      break;
    case PosProcessamento::extracaoLog:
      PosProcessamentoExtracaoLog(comando.capacidadeCodigo);
      PassoDocumento(kMarcadorExtracaoLog, kSeparadoresExtracaoLog);
      break;
    case PosProcessamento::ultimaSessao:
      PosProcessamentoUltimaSessao(comando.capacidadeCodigo);
      break;
    case PosProcessamento::nenhum:
      break;
  }
}

}  // namespace

char* ExecutaComandoTabelado(const DescritorComando& comando,
                             std::int32_t sessao,
                             std::initializer_list<PecaParametro> pecas) {
  // Declared first, so it is held until FinalizaComando has returned.
  GuardaTravaComandos trava;
  try {
    // Measured on the pieces, before any text is built from them.
    if (ParametrosCabemNoQuadro(comando.nome, sessao, pecas)) {
      const TextoParametros parametros = MontaParametros(pecas);
      ExecutaComando(comando.nome, sessao, parametros.texto.c_str(),
                     comando.limiteMs, parametros.segredos);
    } else {
      RecusaComando(sessao, BufferRetorno, kMensagemRequisicaoGrande);
    }
  } catch (...) {
    // No exception may cross the extern "C" exports into the host, so each becomes a refusal
    // reply.
    RecusaComando(sessao, BufferRetorno, kMensagemSemMemoria);
  }
  PosProcessa(comando);
  return FinalizaComando();
}
