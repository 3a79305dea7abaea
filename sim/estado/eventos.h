// The device's event log, which ExtrairLogs hands out, as a device writes
// it: "AAAAMMDDhhmmss|SAT|<level>|<text>", level "info" or "erro". Its
// start-up lines, then one line per command handled ("sessao <session>
// <command>: <result code>") and one more per refusal (its code and
// message); no secret in it.
#pragma once

#include <string>
#include <string_view>

#include "sim/documentos/calendario.h"
#include "sim/estado/memoria.h"

namespace satsim {

inline constexpr char kNivelInfo[] = "info";
inline constexpr char kNivelErro[] = "erro";

// Appends a line, dropping the oldest beyond kEventosGuardados. Bytes that
// are not printable ASCII, and '|', show as '?'; a long text is cut.
void RegistraEvento(MemoriaSat& m, Instante instante, std::string_view nivel,
                    std::string_view texto);

// A command's line, and its refusal's when `resultado` is not a success:
// `motivo` is the reply's message (and rejection code).
void RegistraComando(MemoriaSat& m, Instante instante, std::string_view sessao,
                     std::string_view comando, std::string_view resultado,
                     std::string_view motivo);

// The lines a device logs when it is first powered on: its serial, software
// and layout versions, and its state.
void RegistraInicio(MemoriaSat& m, Instante instante,
                    std::string_view numeroSerie);

// The whole log, each line closed by a line feed alone.
std::string TextoEventos(const MemoriaSat& m);

}  // namespace satsim
