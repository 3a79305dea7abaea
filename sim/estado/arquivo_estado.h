// The state file: the device's memory across runs.
//
// Text, one item a line, "<name> <value> ...", values in Base64 where they
// may hold any byte; the first line names the format, the last is "fim". It
// is replaced whole: the new contents go to a temporary file in the same
// directory, which is flushed to the disk and then renamed over the old one,
// so a crash leaves either the old file or the new one, never a mix.
#pragma once

#include <string>
#include <string_view>

#include "sim/estado/memoria.h"

namespace satsim {

std::string SerializaMemoria(std::string_view numeroSerie, const MemoriaSat& m);
// False with the reason in *erro for a text that is not a whole state file,
// or is one of another serial number.
bool LeMemoria(std::string_view texto, std::string_view numeroSerie,
               MemoriaSat* m, std::string* erro);

// *existe false, and true returned, when there is no file yet.
bool LeArquivoEstado(const std::string& caminho, std::string_view numeroSerie,
                     MemoriaSat* m, bool* existe, std::string* erro);
bool GravaArquivoEstado(const std::string& caminho,
                        std::string_view numeroSerie, const MemoriaSat& m,
                        std::string* erro);

// Replaces the file's contents as described above.
bool GravaArquivoAtomico(const std::string& caminho, std::string_view conteudo,
                         std::string* erro);

}  // namespace satsim
