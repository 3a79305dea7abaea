// The administration and test commands. Each builds its parameters from its
// own arguments and runs the table's pattern with its row.
#include "api/comando_tabelado.h"
#include "satqelmo.h"

using namespace comandos;

// The activation code goes in as Segredo, the other two as Texto. MontaParametros gives the
// segredos back beside the joined text, and ExecutaComando receives both, so a new secret argument
// must be wrapped the same way.
extern "C" SATQELMO_EXPORT char* SATQELMO_API
AssociarAssinatura(int32_t numeroSessao, const char* codigoAtivacao,
                   const char* cnpj, const char* assinatura) {
  // The braced list lives until this call returns, so the pieces outlast their use.
  return ExecutaComandoTabelado(
      kAssociarAssinatura, numeroSessao,
      {Segredo(codigoAtivacao), Texto(cnpj), Texto(assinatura)});
}

// Here subComando comes before the activation code, unlike in the other commands. By printf rules
// the widths are minimums: codigoUF 5 gives "05" and 35 stays "35", while "%01d" pads nothing.
extern "C" SATQELMO_EXPORT char* SATQELMO_API
AtivarSAT(int32_t numeroSessao, int32_t subComando, const char* codigoAtivacao,
          const char* cnpj, int32_t codigoUF) {
  return ExecutaComandoTabelado(
      kAtivarSAT, numeroSessao,
      {Decimal("%01d", subComando), Segredo(codigoAtivacao), Texto(cnpj),
       Decimal("%02d", codigoUF)});
}

extern "C" SATQELMO_EXPORT char* SATQELMO_API
AtualizarSoftwareSAT(int32_t numeroSessao, const char* codigoAtivacao) {
  return ExecutaComandoTabelado(kAtualizarSoftwareSAT, numeroSessao,
                                {Segredo(codigoAtivacao)});
}

// Differs from DesbloquearSAT only in the row passed, which supplies the command name, time limit
// and post-processing.
extern "C" SATQELMO_EXPORT char* SATQELMO_API
BloquearSAT(int32_t numeroSessao, const char* codigoAtivacao) {
  return ExecutaComandoTabelado(kBloquearSAT, numeroSessao,
                                {Segredo(codigoAtivacao)});
}

// The pieces keep the argument order: code, key, cancellation data.
extern "C" SATQELMO_EXPORT char* SATQELMO_API
CancelarUltimaVenda(int32_t numeroSessao, const char* codigoAtivacao,
                    const char* chave, const char* dadosCancelamento) {
  return ExecutaComandoTabelado(
      kCancelarUltimaVenda, numeroSessao,
      {Segredo(codigoAtivacao), Texto(chave), Texto(dadosCancelamento)});
}

extern "C" SATQELMO_EXPORT char* SATQELMO_API ComunicarCertificadoICPBRASIL(
    int32_t numeroSessao, const char* codigoAtivacao, const char* certificado) {
  return ExecutaComandoTabelado(kComunicarCertificadoICPBRASIL, numeroSessao,
                                {Segredo(codigoAtivacao), Texto(certificado)});
}

extern "C" SATQELMO_EXPORT char* SATQELMO_API
ConfigurarInterfaceDeRede(int32_t numeroSessao, const char* codigoAtivacao,
                          const char* dadosConfiguracao) {
  return ExecutaComandoTabelado(
      kConfigurarInterfaceDeRede, numeroSessao,
      {Segredo(codigoAtivacao), Texto(dadosConfiguracao)});
}

// Two session numbers take part: numeroSessao identifies this call, while sessaoConsultada is the
// one asked about and travels as a parameter. "%06d" pads it to six digits, so 123 goes out as
// "000123".
extern "C" SATQELMO_EXPORT char* SATQELMO_API
ConsultarNumeroSessao(int32_t numeroSessao, const char* codigoAtivacao,
                      int32_t sessaoConsultada) {
  return ExecutaComandoTabelado(
      kConsultarNumeroSessao, numeroSessao,
      {Segredo(codigoAtivacao), Decimal("%06d", sessaoConsultada)});
}

extern "C" SATQELMO_EXPORT char* SATQELMO_API
DesbloquearSAT(int32_t numeroSessao, const char* codigoAtivacao) {
  return ExecutaComandoTabelado(kDesbloquearSAT, numeroSessao,
                                {Segredo(codigoAtivacao)});
}

extern "C" SATQELMO_EXPORT char* SATQELMO_API
ExtrairLogs(int32_t numeroSessao, const char* codigoAtivacao) {
  return ExecutaComandoTabelado(kExtrairLogs, numeroSessao,
                                {Segredo(codigoAtivacao)});
}

extern "C" SATQELMO_EXPORT char* SATQELMO_API TesteFimAFim(
    int32_t numeroSessao, const char* codigoAtivacao, const char* dadosVenda) {
  return ExecutaComandoTabelado(kTesteFimAFim, numeroSessao,
                                {Segredo(codigoAtivacao), Texto(dadosVenda)});
}

// The new code and its confirmation are both Segredo, like the current code, because either would
// reveal the next activation code. They are not compared here; both go into the parameters as
// given. opcao is written without padding, so 1 gives "1".
extern "C" SATQELMO_EXPORT char* SATQELMO_API TrocarCodigoDeAtivacao(
    int32_t numeroSessao, const char* codigoAtivacao, int32_t opcao,
    const char* novoCodigo, const char* confirmacaoNovoCodigo) {
  return ExecutaComandoTabelado(
      kTrocarCodigoDeAtivacao, numeroSessao,
      {Segredo(codigoAtivacao), Decimal("%d", opcao), Segredo(novoCodigo),
       Segredo(confirmacaoNovoCodigo)});
}

// Unlike ConsultarNumeroSessao, it takes no session to look up: the activation code is the sole
// parameter, and numeroSessao is just this call's own number.
extern "C" SATQELMO_EXPORT char* SATQELMO_API
ConsultarUltimaSessaoFiscal(int32_t numeroSessao, const char* codigoAtivacao) {
  return ExecutaComandoTabelado(kConsultarUltimaSessaoFiscal, numeroSessao,
                                {Segredo(codigoAtivacao)});
}
