// One command through the library: the live line while the export blocks,
// the library's own standard-output lines moved to standard error (so that
// --json and --bruto output stays whole), and CodigoErro and the decoded
// document read afterwards.
#pragma once

#include <string>

#include "comandos.h"
#include "resultado.h"

namespace satctl {

// Runs `comando` with `pedido`. With `progresso`, the live line is shown on
// standard error. For a command with a document, *documento receives what
// Base64ToAscii gives (Latin-1 bytes; empty when none).
Resultado ExecutaComando(const Comando& comando, const Pedido& pedido,
                         bool progresso, std::string* documento);

}  // namespace satctl
