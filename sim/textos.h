// Result codes and messages the device sends, in Latin-1.
#pragma once

namespace satsim {

// ConsultarSAT
inline constexpr char kCodigoSatEmOperacao[] = "08000";
inline constexpr char kMensagemSatEmOperacao[] = "SAT em Opera\xe7\xe3o";

// ConsultarStatusOperacional
inline constexpr char kCodigoStatusSucesso[] = "10000";
inline constexpr char kMensagemStatusSucesso[] = "Resposta com sucesso";
inline constexpr char kCodigoStatusAtivacaoInvalida[] = "10001";
inline constexpr char kMensagemStatusAtivacaoInvalida[] =
    "C\xf3"
    "digo de ativa\xe7\xe3o inv\xe1lido";

// EnviarDadosVenda
inline constexpr char kCodigoVendaEmitida[] = "06000";
inline constexpr char kMensagemVendaEmitida[] =
    "Emitido com sucesso + conte\xfa"
    "do notas.";
inline constexpr char kCodigoVendaAtivacaoInvalida[] = "06001";
inline constexpr char kMensagemVendaAtivacaoInvalida[] =
    "C\xf3"
    "digo de ativa\xe7\xe3o inv\xe1lido.";
inline constexpr char kCodigoVendaNaoAtivado[] = "06002";
inline constexpr char kMensagemVendaNaoAtivado[] = "SAT ainda n\xe3o ativado.";
inline constexpr char kCodigoVendaGrandeDemais[] = "06005";
inline constexpr char kMensagemVendaGrandeDemais[] =
    "Tamanho do CF-e-SAT superior a 1.500KB";
inline constexpr char kCodigoVendaBloqueado[] = "06006";
inline constexpr char kMensagemVendaBloqueado[] =
    "SAT bloqueado pelo contribuinte";
inline constexpr char kCodigoVendaInvalida[] = "06010";
inline constexpr char kMensagemVendaInvalida[] =
    "Erro de valida\xe7\xe3o do conte\xfa"
    "do.";
// The rejection code a SAT puts beside 06010 for a document it cannot read.
inline constexpr char kRejeicaoVendaInvalida[] = "1999";

// The fourth field (the SEFAZ reference code) when there is none.
inline constexpr char kSemCodigoSefaz[] = "0000";

// Any command the device does not serve: "<family>099", or 99999 when the
// name belongs to no family.
inline constexpr char kMensagemComandoInvalido[] = "Comando inv\xe1lido";
inline constexpr char kCodigoSemFamilia[] = "99999";

}  // namespace satsim
