// What happens when the library is loaded into a process and unloaded.
#include "api/blocos_venda.h"
#include "link/buffers_transporte.h"
#include "link/estado_porta.h"
#include "platform/plataforma.h"

void CarregaBiblioteca() {
  PlataformaCriaTrava();
  AlocaBuffersTransporte();
}

void DescarregaBiblioteca() {
  if (EstadoPorta.HandlePorta != kSemPorta) FechaPorta();
  LiberaBuffersTransporte();
  LiberaBlocosVenda();
}
