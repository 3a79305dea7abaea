// The device's event log, which ExtrairLogs hands out: one line per command
// handled, "AAAAMMDDHHMMSS;<session>;<command>;<result code>", with no secret
// in it.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "sim/estado/memoria.h"

namespace satsim {

// Appends a line, dropping the oldest beyond kEventosGuardados. Bytes that
// are not printable ASCII, and ';', show as '?'; long fields are cut.
void RegistraEvento(MemoriaSat& m, std::time_t instante,
                    std::string_view sessao, std::string_view comando,
                    std::string_view resultado);

// The whole log, each line closed by "\r\n".
std::string TextoEventos(const MemoriaSat& m);

}  // namespace satsim
