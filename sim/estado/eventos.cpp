/*
 * Writes the event log kept in the device's memory and joins it into one text. RegistraComando and
 * RegistraInicio compose their messages and pass them to RegistraEvento, which stamps, cleans and
 * cuts each one and drops the oldest beyond the limit. TextoEventos then closes each stored line
 * with a line feed.
 */
#include "sim/estado/eventos.h"

#include "sim/documentos/data_hora.h"

namespace satsim {

namespace {

// Limits in bytes: the first for session, command and result, the second for a reason and for a
// whole message.
constexpr size_t kMaiorCampo = 64;
constexpr size_t kMaiorTexto = 240;

// Latin-1's letters from 0xC0 on, without their accents.
constexpr char kSemAcento[] =
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTs"
    "aaaaaaaceeeeiiiidnooooo/ouuuuyty";

// Printable ASCII: accented Latin-1 letters lose their accents, other bytes
// and '|' show as '?'.
std::string Limpo(std::string_view t, size_t maximo = kMaiorCampo) {
  std::string s;
  for (size_t i = 0; i < t.size() && i < maximo; ++i) {
    // Unsigned, or bytes from 0x80 up could be negative and miss the table. For 0xE7 the index is
    // 39, which holds 'c'.
    const unsigned char b = static_cast<unsigned char>(t[i]);
    if (b >= 0xC0)
      s.push_back(kSemAcento[b - 0xC0]);
    else
      s.push_back(b >= 0x20 && b < 0x7F && b != '|' ? static_cast<char>(b)
                                                    : '?');
  }
  return s;
}

}  // namespace

void RegistraEvento(MemoriaSat& m, Instante instante, std::string_view nivel,
                    std::string_view texto) {
  // Limpo turns line breaks into '?', so a message stays on one line and '|' remains a separator.
  m.eventos.push_back(FormataDataHora(instante).timeStamp + "|SAT|" +
                      std::string(nivel) + "|" + Limpo(texto, kMaiorTexto));
  while (m.eventos.size() > kEventosGuardados) m.eventos.pop_front();
}

void RegistraComando(MemoriaSat& m, Instante instante, std::string_view sessao,
                     std::string_view comando, std::string_view resultado,
                     std::string_view motivo) {
  const std::string quem = "sessao " + Limpo(sessao) + " " + Limpo(comando);
  RegistraEvento(m, instante, kNivelInfo, quem + ": " + Limpo(resultado));
  // Success is five characters ending in "000": "06000" passes, "06010" is a refusal. The size is
  // tested first because substr(2) throws on a text shorter than two.
  const bool sucesso = resultado.size() == 5 && resultado.substr(2) == "000";
  if (!sucesso)
    RegistraEvento(m, instante, kNivelErro,
                   quem + " recusado: " + Limpo(resultado) + " " +
                       Limpo(motivo, kMaiorTexto));
}

void RegistraInicio(MemoriaSat& m, Instante instante,
                    std::string_view numeroSerie) {
  // Activation is tested before blocking, so a device that is both blocked and not activated logs
  // "nao ativado".
  const char* estado = m.ativacao != Ativacao::ativado ? "nao ativado"
                       : m.bloqueado                   ? "bloqueado"
                                                       : "em operacao";
  for (const std::string& texto :
       {"SAT " + std::string(numeroSerie) + " ligado",
        std::string("software basico 01.00.00, leiaute 00.08"),
        "estado " + std::string(estado)})
    RegistraEvento(m, instante, kNivelInfo, texto);
}

std::string TextoEventos(const MemoriaSat& m) {
  std::string t;
  for (const std::string& linha : m.eventos) t.append(linha).push_back('\n');
  return t;
}

}  // namespace satsim
