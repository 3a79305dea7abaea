// Telling the late answer to an earlier request from the reply of the
// request of the moment, by the session number in the frame's first field.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The session number of a reply text: its first field read as a whole signed
// decimal that fits 32 bits ("000205" is 205, "-00005" is -5). None for any
// other text.
std::optional<std::int32_t> SessaoDaResposta(std::string_view texto);

// True when the reply text is a successful sale as the device first sends it:
// after its sixth '|' come the 4 length bytes and a zlib stream. The device
// stores that reply as plain text, so a stored copy never looks so.
bool VendaComprimida(std::string_view texto);

// True when the reply text, sent in answer to `comando`, is the late answer
// to one of SessoesAtrasadas, which the exchange discards. Two queries are
// answered with an earlier session's stored reply (ConsultarNumeroSessao,
// ConsultarUltimaSessaoFiscal): there only a compressed sale, which a stored
// reply never is, can be a late answer.
bool RespostaAtrasada(std::string_view texto, const char* comando,
                      std::int32_t* sessao);
