// The state file's reads and writes on the operating system: one file per
// platform (posix/, win32/), which CMake picks.
#pragma once

#include <string>

namespace satsim {

// The whole file. *existe false, and true returned, when there is none.
// False with the reason in *erro when it cannot be read.
bool LeArquivoInteiro(const std::string& caminho, std::string* conteudo,
                      bool* existe, std::string* erro);

}  // namespace satsim
