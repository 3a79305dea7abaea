// The commands' lock, held for the whole call of every export that touches
// the library's state (all but Base64ToAscii and ConfiguraTimeout): one
// exchange on the wire at a time, and the reply buffer, the error record,
// the port and the session numbers changed by one call at a time. Recursive,
// so an export may call another's steps.
#pragma once

#include <atomic>

#include "platform/plataforma.h"

// How many calls hold the lock now; the unload leaves the buffers in place
// while one does.
extern std::atomic<int> ChamadasEmCurso;

class GuardaTravaComandos {
 public:
  GuardaTravaComandos() {
    PlataformaEntraTrava(Trava::comandos);
    ++ChamadasEmCurso;
  }
  ~GuardaTravaComandos() {
    --ChamadasEmCurso;
    PlataformaSaiTrava(Trava::comandos);
  }
  GuardaTravaComandos(const GuardaTravaComandos&) = delete;
  GuardaTravaComandos& operator=(const GuardaTravaComandos&) = delete;
};
