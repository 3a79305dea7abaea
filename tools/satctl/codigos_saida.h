// satctl's exit status.
#pragma once

#include <cstdint>
#include <string_view>

#include "comandos.h"

namespace satctl {

enum CodigoSaida : int {
  kSaidaSucesso = 0,      // the device's success code (XX000)
  kSaidaDispositivo = 1,  // the device answered with another code
  kSaidaUso = 2,          // bad options or arguments, unreadable input file
  kSaidaTransporte = 3,   // CodigoErro's code not 0: port, time limit, write,
                          // or a request refused before it was sent
  kSaidaLocal = 4,        // satctl's own work failed before anything was
                          // sent: output file, simulator, port directory
  kSaidaNaoGravado = 5,   // the command succeeded on the device (a sale was
                          // made) but its -o file could not be written; the
                          // reply is shown and the document kept elsewhere
  kSaidaEmDuvida = 6,     // a sale or cancellation was written and no reply
                          // came in time (32768): it may have been made;
                          // ask ultima-sessao before selling again
};

// True for the commands whose time-out leaves the device's work in doubt:
// the sale and the cancellation.
bool FazTrabalhoFiscal(const Comando& comando);

// The exit status for the reply of `comando`, given CodigoErro's code: in
// doubt for a sale or cancellation that timed out; a transport failure when
// that code is not 0 otherwise; success when the result code
// (second field) is the family's XX000, or, for a stored reply, any five
// digits ending in 000; a device error otherwise.
CodigoSaida SaidaDaResposta(const Comando& comando, std::string_view resposta,
                            std::int32_t codigoErro);

}  // namespace satctl
