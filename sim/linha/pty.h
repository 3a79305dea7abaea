// The pseudo-terminal the device sits on, and the link that names it.
#pragma once

#include <string>

namespace satsim {

struct Pty {
  int mestre = -1;  // non-blocking; the device's side of the line
  // A descriptor of the slave held for the device's whole life, so that the
  // master never sees a hang-up when the library closes its side. Not locked,
  // not exclusive: the library's own open must succeed.
  int escravo = -1;
  std::string caminhoEscravo;
};

// Opens a pty pair and sets the slave raw. False with the reason in *erro.
bool AbrePty(Pty* pty, std::string* erro);
// Closes what is still open.
void FechaPty(Pty* pty);
void FechaMestre(Pty* pty);

// Bytes waiting in the slave's input queue, not yet read by anyone.
int BytesPendentesEscravo(const Pty& pty);

}  // namespace satsim
