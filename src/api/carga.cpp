// What happens when the library is loaded into a process and unloaded.
#include "api/blocos_venda.h"
#include "link/buffers_transporte.h"
#include "link/estado_porta.h"
#include "platform/plataforma.h"
#include "state/trava_comandos.h"

void CarregaBiblioteca() {
  PlataformaCriaTravas();
  AlocaBuffersTransporte();
}

// Takes no lock: a host thread may still be inside a command (or was ended
// inside one as the process exits). The buffers it works on then stay
// allocated, so that it never writes into released memory.
void DescarregaBiblioteca() {
  if (ChamadasEmCurso.load() != 0) return;
  if (EstadoPorta.HandlePorta != kSemPorta) FechaPorta();
  LiberaBuffersTransporte();
  LiberaBlocosVenda();
}
