// A device's worker process: owns the library (one port per process) and
// runs one command at a time, as the front end hands them over on its
// socket. It draws the session numbers and keeps the device's state.
//
// First message in: "porta" (COM number) or "nome_porta" (a name in the
// device directory, found by the port map) or neither (the library's own
// search), "codigo", "arquivo_estado". Answer: "pronto" or "erro".
// Then per command in: "id", "funcao", "caixa", the form fields, and
// "restrito" when a checkout may only query its own sessions. Out: "id",
// "retorno", "sessao", "transporte" (CodigoErro's code), "duracao_us",
// or "proibido".
#pragma once

#include <cstdint>

namespace satrede {

// Serves on its channel (CanalTrabalhador) until it closes; the process's
// exit status.
int ExecutaTrabalhador(std::intptr_t canal);

}  // namespace satrede
