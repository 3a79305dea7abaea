// The administration and test commands: one row of values each. They all
// run the same pattern; only these values tell them apart.
#pragma once

#include <cstddef>
#include <cstdint>

#include "api/pos_processamento.h"

enum class PosProcessamento {
  padrao,        // "Codigo: <2nd>.\n<3rd>" after a successful exchange
  cancelamento,  // "Codigo: <2nd>.\n<4th>" always; document after the 6th '|'
  extracaoLog,   // "Codigo: <2nd>.\n<3rd>" always; document after the 5th '|'
  ultimaSessao,  // by the stored reply's layout; its document when it has one
  nenhum,
};

struct DescritorComando {
  const char* nome;  // the command name on the wire
  std::int32_t limiteMs;
  PosProcessamento posProcessamento;
  std::size_t capacidadeCodigo;
};

namespace comandos {
using enum PosProcessamento;
inline constexpr DescritorComando kAssociarAssinatura{
    "AssociarAssinatura", 900000, padrao, kCodigoCurto};
inline constexpr DescritorComando kAtivarSAT{"AtivarSAT", 300000, padrao,
                                             kCodigoCurto};
inline constexpr DescritorComando kAtualizarSoftwareSAT{
    "AtualizarSoftwareSAT", 1800000, padrao, kCodigoCurto};
// Its code field is read with the bound of its 280-byte text, as for the
// others: a longer field is a field too long.
inline constexpr DescritorComando kBloquearSAT{"BloquearSAT", 300000, padrao,
                                               kCodigoLongo};
inline constexpr DescritorComando kCancelarUltimaVenda{
    "CancelarUltimaVenda", 10000, cancelamento, kCodigoLongo};
inline constexpr DescritorComando kComunicarCertificadoICPBRASIL{
    "ComunicarCertificadoICPBRASIL", 300000, padrao, kCodigoLongo};
inline constexpr DescritorComando kConfigurarInterfaceDeRede{
    "ConfigurarInterfaceDeRede", 20000, padrao, kCodigoLongo};
inline constexpr DescritorComando kConsultarNumeroSessao{
    "ConsultarNumeroSessao", 20000, nenhum, 0};
inline constexpr DescritorComando kDesbloquearSAT{"DesbloquearSAT", 20000,
                                                  padrao, kCodigoLongo};
inline constexpr DescritorComando kExtrairLogs{"ExtrairLogs", 20000,
                                               extracaoLog, kCodigoLongo};
inline constexpr DescritorComando kTesteFimAFim{"TesteFimAFim", 20000, padrao,
                                                kCodigoCurto};
inline constexpr DescritorComando kTrocarCodigoDeAtivacao{
    "TrocarCodigoDeAtivacaoSAT", 120000, padrao, kCodigoCurto};
inline constexpr DescritorComando kConsultarUltimaSessaoFiscal{
    "ConsultarUltimaSessaoFiscal", 20000, ultimaSessao, kCodigoLongo};
}  // namespace comandos
