// Pairing a reply with its request by the session number in the reply's
// first field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The longest first field a reply may pair by: a request writes "%06d", and
// "-2147483648" is the longest 32-bit decimal. A longer one never pairs,
// however its bytes arrive.
inline constexpr std::size_t kMaiorCampoSessao = 11;

// The session number of a reply text: its first field, of at most
// kMaiorCampoSessao characters, read as a whole signed decimal that fits 32
// bits ("000205" is 205, "-00005" is -5). None for any other text. Reads at
// most the first 12 bytes.
std::optional<std::int32_t> SessaoDaResposta(std::string_view texto);

// True when the reply text is a successful sale as the device first sends it:
// after its sixth '|', within its first kMaiorCabecalhoVenda bytes, come the
// 4 length bytes and a zlib stream. The device stores that reply as plain
// text, so a stored copy never looks so.
inline constexpr std::size_t kMaiorCabecalhoVenda = 4096;
bool VendaComprimida(std::string_view texto);

// What a request accepts as its reply. Every request accepts its own
// session; the two recovery queries, answered with a stored reply of an
// earlier session, accept more.
struct RegraPareamento {
  std::int32_t sessao = 0;
  enum class Recuperacao { nenhuma, numeroSessao, ultimaSessaoFiscal };
  Recuperacao recuperacao = Recuperacao::nenhuma;
  // ConsultarNumeroSessao: the session it asks about.
  std::int32_t sessaoConsultada = 0;
  // ConsultarUltimaSessaoFiscal: the session of the last sale or
  // cancellation this process wrote whole on the port, if any. Its reply is
  // taken at once; one of another session is held.
  std::optional<std::int32_t> sessaoFiscalEscrita;
};

// The rule of a request of `comando` with session `sessao` and the parameter
// text `dados` (null in byte-count mode or without parameters).
RegraPareamento RegraDoComando(const char* comando, std::int32_t sessao,
                               const char* dados);

enum class Pareamento {
  proprio,    // the request's reply (or, for a recovery query, a stored one)
  outro,      // names another session, or is never a stored reply: discarded
  semSessao,  // its first field is no session number: cannot be paired
  retido,     // a stored sale or cancellation of another session than the
              // one ConsultarUltimaSessaoFiscal expects: its answer only
              // when nothing better comes
};

// How the whole payload `texto` of a data frame stands to `regra`. A payload
// whose first field is a session number but that is cut short of the rest
// is judged on what it holds. Reads a bounded prefix of it: the first two
// fields, and a sale's first six up to kMaiorCabecalhoVenda bytes.
Pareamento Pareia(const RegraPareamento& regra, std::string_view texto);

// False once the first bytes of a payload of `tamanhoPayload` bytes show
// that it can never be paired with any request: its first field is no
// session number. True while they may still be one (a payload of which
// nothing has arrived yet included).
bool PodeSerSessao(std::string_view inicio, std::size_t tamanhoPayload);

// True once the first bytes of a payload show a session number that
// `regra` never accepts, whatever follows.
bool NomeiaOutraSessao(const RegraPareamento& regra, std::string_view inicio,
                       std::size_t tamanhoPayload);
