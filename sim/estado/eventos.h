// The device's event log, which ExtrairLogs hands out: its start-up lines,
// then one line per command handled, "AAAAMMDDHHMMSS;<session>;<command>;
// <result code>", with no secret in it.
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

// The lines a device logs when it is first powered on, with session 000000
// and "inicializacao" in the command's place: its serial, software and
// layout versions, and its state.
void RegistraInicio(MemoriaSat& m, std::time_t instante,
                    std::string_view numeroSerie);

// The whole log, each line closed by a line feed alone.
std::string TextoEventos(const MemoriaSat& m);

}  // namespace satsim
