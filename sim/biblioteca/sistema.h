// What the simulator library asks of the operating system beyond the core's
// seam: one file per platform (posix/, win32/), which CMake picks.
#pragma once

#include <cstdint>
#include <string>

namespace satsim {

// The directory of the devices' state files when no option names one,
// made when missing: %LOCALAPPDATA%\satqelmo on Windows,
// $XDG_STATE_HOME/satqelmo (or ~/.local/state/satqelmo) elsewhere. Empty
// with the reason in *erro when it cannot be had.
std::string DiretorioEstadoPadrao(std::string* erro);

// A path inside `diretorio`, with the platform's separator.
std::string CaminhoEm(const std::string& diretorio, const std::string& nome);

// Takes the lock file `caminho` + ".trava", and writes this process's id in
// it: no other process gets it until LiberaTrava, or until this process
// ends, however it ends. -1 when it cannot be had, with the reason in
// *erro; *dono is then the id of the process that holds it (0 when it
// cannot be read), or -1 when no other process does (the file cannot be
// made, or another copy of the library in this process holds it).
std::intptr_t TravaArquivo(const std::string& caminho, std::int64_t* dono,
                           std::string* erro);
void LiberaTrava(std::intptr_t trava);

}  // namespace satsim
