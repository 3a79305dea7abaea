// Result codes and messages the device sends, in Latin-1. A code is the
// command's family times 1000 plus a detail, 000 for success.
#pragma once

#include <array>
#include <string_view>

namespace satsim {

struct ResultadoSat {
  std::string_view codigo;
  std::string_view mensagem;
};

// The fourth field of the standard layout (the SEFAZ reference code), and
// the warning code CCCC of the fiscal layouts, when there is none.
inline constexpr char kSemCodigoSefaz[] = "0000";

inline constexpr char kCodigoAtivacaoInvalido[] =
    "C\xf3"
    "digo de ativa\xe7\xe3o inv\xe1lido";
inline constexpr char kNaoAtivado[] = "SAT ainda n\xe3o ativado";

// AtivarSAT (04)
inline constexpr ResultadoSat kAtivado{"04000", "Ativado corretamente"};
inline constexpr ResultadoSat kCsrIcpBrasilCriado{
    "04006", "CSR ICP-BRASIL criado com sucesso"};
inline constexpr ResultadoSat kAtivacaoCnpjInvalido{
    "04002", "SEFAZ n\xe3o reconhece este SAT (CNPJ inv\xe1lido)"};
inline constexpr ResultadoSat kJaAtivado{"04003", "SAT j\xe1 ativado"};

// ComunicarCertificadoICPBRASIL (05)
inline constexpr ResultadoSat kCertificadoTransmitido{
    "05000", "Certificado transmitido com sucesso"};
inline constexpr ResultadoSat kCertificadoInvalido{"05002",
                                                   "Certificado inv\xe1lido"};

// EnviarDadosVenda (06)
inline constexpr ResultadoSat kVendaEmitida{"06000",
                                            "Emitido com sucesso + conte\xfa"
                                            "do notas."};
inline constexpr ResultadoSat kVendaNaoVinculado{"06003",
                                                 "SAT n\xe3o vinculado ao AC"};
inline constexpr ResultadoSat kVendaVinculoNaoConfere{
    "06004", "Vincula\xe7\xe3o do AC n\xe3o confere"};
inline constexpr ResultadoSat kVendaGrandeDemais{
    "06005", "Tamanho do CF-e-SAT superior a 1.500KB"};
inline constexpr ResultadoSat kVendaBloqueado{
    "06006", "SAT bloqueado pelo contribuinte"};
inline constexpr ResultadoSat kVendaInvalida{
    "06010",
    "Erro de valida\xe7\xe3o do conte\xfa"
    "do."};

// CancelarUltimaVenda (07)
inline constexpr ResultadoSat kCupomCancelado{
    "07000",
    "Cupom cancelado com sucesso + conte\xfa"
    "do CF-e-SAT cancelado."};
// A key that is not the last sale's, or a sale already cancelled.
inline constexpr ResultadoSat kCupomInvalido{"07002", "Cupom inv\xe1lido"};
inline constexpr ResultadoSat kCancelamentoBloqueado{
    "07003", "SAT bloqueado pelo contribuinte"};
inline constexpr ResultadoSat kCancelamentoInvalido{
    "07007",
    "Erro de valida\xe7\xe3o do conte\xfa"
    "do."};

// ConsultarSAT (08)
inline constexpr ResultadoSat kSatEmOperacao{"08000", "SAT em Opera\xe7\xe3o"};

// TesteFimAFim (09)
inline constexpr ResultadoSat kTesteEmitido{"09000", "Emitido com sucesso"};
inline constexpr ResultadoSat kTesteInvalido{
    "09099",
    "Erro de valida\xe7\xe3o do conte\xfa"
    "do."};

// ConsultarStatusOperacional (10)
inline constexpr ResultadoSat kStatusSucesso{"10000", "Resposta com sucesso"};
// The code of the status fault when none is given, and its text for any
// code.
inline constexpr char kCodigoStatusFalha[] = "10099";
inline constexpr char kMensagemErroDesconhecido[] = "Erro desconhecido";

// ConsultarNumeroSessao (11)
inline constexpr ResultadoSat kSessaoNaoExiste{"11003",
                                               "Sess\xe3o n\xe3o existe"};

// ConfigurarInterfaceDeRede (12)
inline constexpr ResultadoSat kRedeConfigurada{"12000",
                                               "Rede configurada com sucesso"};
inline constexpr ResultadoSat kRedeForaDoPadrao{
    "12002", "Dados fora do padr\xe3o a ser informado"};

// AssociarAssinatura (13)
inline constexpr ResultadoSat kAssinaturaRegistrada{
    "13000", "Assinatura do AC registrada"};
inline constexpr ResultadoSat kAssinaturaForaDoPadrao{
    "13003", "Assinatura fora do padr\xe3o informado"};
inline constexpr ResultadoSat kCnpjsForaDoPadrao{
    "13004", "CNPJ da Software House + CNPJ do emitente fora do padr\xe3o"};

// AtualizarSoftwareSAT (14)
inline constexpr ResultadoSat kSoftwareAtualizado{
    "14000", "Software atualizado com sucesso"};

// ExtrairLogs (15)
inline constexpr ResultadoSat kTransferenciaCompleta{"15000",
                                                     "Transfer\xea"
                                                     "ncia completa"};

// BloquearSAT (16)
inline constexpr ResultadoSat kBloqueado{
    "16000", "Equipamento SAT bloqueado com sucesso"};
inline constexpr ResultadoSat kJaBloqueado{
    "16002", "Equipamento SAT j\xe1 est\xe1 bloqueado"};

// DesbloquearSAT (17)
inline constexpr ResultadoSat kDesbloqueado{
    "17000", "Equipamento SAT desbloqueado com sucesso"};
inline constexpr ResultadoSat kNaoBloqueado{
    "17002", "Equipamento SAT n\xe3o est\xe1 bloqueado"};

// TrocarCodigoDeAtivacao (18)
inline constexpr ResultadoSat kCodigoAlterado{
    "18000",
    "C\xf3"
    "digo de ativa\xe7\xe3o alterado com sucesso"};
inline constexpr ResultadoSat kCodigoEmergenciaIncorreto{
    "18002",
    "C\xf3"
    "digo de ativa\xe7\xe3o de emerg\xea"
    "ncia incorreto"};
inline constexpr ResultadoSat kConfirmacaoNaoConfere{
    "18099",
    "Confirma\xe7\xe3o do novo c\xf3"
    "digo de ativa\xe7\xe3o n\xe3o confere"};

// ConsultarUltimaSessaoFiscal (19)
inline constexpr ResultadoSat kSemSessaoFiscal{
    "19003", "N\xe3o existe sess\xe3o fiscal"};

// Per family: the answer to a wrong activation code, and to a command that
// needs activation on a device that is not activated. Families with no
// "not activated" result answer the wrong-code one: there is no code yet
// that could match.
struct RecusasFamilia {
  std::string_view familia;
  ResultadoSat codigoInvalido;
  ResultadoSat naoAtivado;
};

inline constexpr std::array<RecusasFamilia, 14> kRecusasFamilias = {{
    {"05",
     {"05001", kCodigoAtivacaoInvalido},
     {"05001", kCodigoAtivacaoInvalido}},
    {"06",
     {"06001",
      "C\xf3"
      "digo de ativa\xe7\xe3o inv\xe1lido."},
     {"06002", "SAT ainda n\xe3o ativado."}},
    {"07",
     {"07001",
      "C\xf3"
      "digo de ativa\xe7\xe3o inv\xe1lido."},
     {"07001",
      "C\xf3"
      "digo de ativa\xe7\xe3o inv\xe1lido."}},
    {"09", {"09001", kCodigoAtivacaoInvalido}, {"09002", kNaoAtivado}},
    {"10",
     {"10001", kCodigoAtivacaoInvalido},
     {"10001", kCodigoAtivacaoInvalido}},
    {"11", {"11001", kCodigoAtivacaoInvalido}, {"11002", kNaoAtivado}},
    {"12",
     {"12001", kCodigoAtivacaoInvalido},
     {"12001", kCodigoAtivacaoInvalido}},
    {"13",
     {"13001", kCodigoAtivacaoInvalido},
     {"13001", kCodigoAtivacaoInvalido}},
    {"14",
     {"14001", kCodigoAtivacaoInvalido},
     {"14001", kCodigoAtivacaoInvalido}},
    {"15",
     {"15001", kCodigoAtivacaoInvalido},
     {"15001", kCodigoAtivacaoInvalido}},
    {"16",
     {"16001", kCodigoAtivacaoInvalido},
     {"16001", kCodigoAtivacaoInvalido}},
    {"17",
     {"17001", kCodigoAtivacaoInvalido},
     {"17001", kCodigoAtivacaoInvalido}},
    {"18",
     {"18001", kCodigoAtivacaoInvalido},
     {"18001", kCodigoAtivacaoInvalido}},
    {"19", {"19001", kCodigoAtivacaoInvalido}, {"19002", kNaoAtivado}},
}};

// Parameters that cannot be read (a missing field, an option out of range):
// "<family>099".
inline constexpr char kMensagemParametrosInvalidos[] =
    "Par\xe2metros inv\xe1lidos";

// A command the device does not know: "<family>099" when its name belongs to
// a family, 99999 when it belongs to none.
inline constexpr char kMensagemComandoInvalido[] = "Comando inv\xe1lido";
inline constexpr char kCodigoSemFamilia[] = "99999";

// "SAT em processamento": the answer of a device busy with another command.
inline constexpr char kMensagemEmProcessamento[] =
    "SAT em processamento. Tente novamente.";

// The refusals the device has a text for, for a refusal asked on the
// command line.
inline constexpr std::array<ResultadoSat, 39> kRecusasConhecidas = {{
    kAtivacaoCnpjInvalido,
    kJaAtivado,
    kCertificadoInvalido,
    kVendaNaoVinculado,
    kVendaVinculoNaoConfere,
    kVendaGrandeDemais,
    kVendaBloqueado,
    kVendaInvalida,
    kCupomInvalido,
    kCancelamentoBloqueado,
    kCancelamentoInvalido,
    kTesteInvalido,
    kSessaoNaoExiste,
    kRedeForaDoPadrao,
    kAssinaturaForaDoPadrao,
    kCnpjsForaDoPadrao,
    kJaBloqueado,
    kNaoBloqueado,
    kCodigoEmergenciaIncorreto,
    kConfirmacaoNaoConfere,
    kSemSessaoFiscal,
    {"06007", "SAT bloqueado pela SEFAZ"},
    {"06099", "Erro desconhecido na emiss\xe3o."},
    {"04098", kMensagemEmProcessamento},
    {"05098", kMensagemEmProcessamento},
    {"06098", kMensagemEmProcessamento},
    {"07098", kMensagemEmProcessamento},
    {"08098", kMensagemEmProcessamento},
    {"09098", kMensagemEmProcessamento},
    {"10098", kMensagemEmProcessamento},
    {"11098", kMensagemEmProcessamento},
    {"12098", kMensagemEmProcessamento},
    {"13098", kMensagemEmProcessamento},
    {"14098", kMensagemEmProcessamento},
    {"15098", kMensagemEmProcessamento},
    {"16098", kMensagemEmProcessamento},
    {"17098", kMensagemEmProcessamento},
    {"18098", kMensagemEmProcessamento},
    {"19098", kMensagemEmProcessamento},
}};

// Whether the device's tables give `codigo` a refusal text: a known refusal,
// a family's wrong-code or not-activated answer, or its "<family>099" (the
// parameters, command or error it cannot name; the caller checks the
// family).
constexpr bool CodigoDeRecusaConhecido(std::string_view codigo) {
  if (codigo.size() == 5 && codigo.substr(2) == "099" && codigo[0] >= '0' &&
      codigo[0] <= '9' && codigo[1] >= '0' && codigo[1] <= '9')
    return true;
  for (const ResultadoSat& r : kRecusasConhecidas)
    if (r.codigo == codigo) return true;
  for (const RecusasFamilia& f : kRecusasFamilias)
    if (f.codigoInvalido.codigo == codigo || f.naoAtivado.codigo == codigo)
      return true;
  return false;
}

// The device's text for a refusal code: its own, the wrong-code or
// not-activated text of its family, or "Erro desconhecido".
constexpr std::string_view MensagemDoCodigo(std::string_view codigo) {
  for (const ResultadoSat& r : kRecusasConhecidas)
    if (r.codigo == codigo) return r.mensagem;
  for (const RecusasFamilia& f : kRecusasFamilias) {
    if (f.codigoInvalido.codigo == codigo) return f.codigoInvalido.mensagem;
    if (f.naoAtivado.codigo == codigo) return f.naoAtivado.mensagem;
  }
  return kMensagemErroDesconhecido;
}

}  // namespace satsim
