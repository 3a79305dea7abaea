// TravaMapaPortas held for the life of a scope: entered on construction
// (waiting for another thread that holds it), left on every way out.
#pragma once

#include "platform/plataforma.h"

class GuardaTravaMapa {
 public:
  GuardaTravaMapa() { PlataformaEntraTrava(Trava::mapaPortas); }
  ~GuardaTravaMapa() { PlataformaSaiTrava(Trava::mapaPortas); }
  GuardaTravaMapa(const GuardaTravaMapa&) = delete;
  GuardaTravaMapa& operator=(const GuardaTravaMapa&) = delete;
};
