// GetMapaPortasSAT: every attached SAT's serial number with its port.
#include <vector>

#include "api/sessao.h"
#include "link/estado_porta.h"
#include "platform/plataforma.h"
#include "portmap/lista_mapa.h"
#include "portmap/mensagem_mapa.h"
#include "portmap/sondagem.h"
#include "portmap/trava_mapa.h"
#include "satqelmo.h"
#include "state/texto.h"
#include "state/trava_comandos.h"

namespace {

char* MapeiaPortasSAT(const char* codigoAtivacao) {
  AreaMensagemMapa area{};
  // The map's lock first, then the commands': nothing takes them the other
  // way round.
  GuardaTravaMapa trava;
  GuardaTravaComandos travaComandos;
  const long processo = static_cast<long>(PlataformaIdProcesso());
  RegistraMensagemMapa(area, "Entered GetMapaPortasSAT @ %ld\r\n", processo);
  std::vector<PortaSATListada> portas;
  if (!ListaPortasSAT(portas)) return nullptr;

  ListaMapa lista;
  for (const PortaSATListada& porta : portas) {
    if (!AbrePortaSondada(area, porta)) continue;
    const char* serie = ConsultaNumeroSerie(NovoNumeroSessao(), codigoAtivacao);
    if (serie != nullptr && serie[0] != '\0')
      AcrescentaAoMapa(lista, serie, EstadoPorta.NomePorta);
    FechaPortaSondada();
  }
  // Both exports close with GetPortaSAT's exit words; this one without an
  // argument.
  RegistraMensagemMapa(area, "Exiting GetPortaSAT @ %ld\r\n", processo);
  return lista.bloco;
}

}  // namespace

extern "C" SATQELMO_EXPORT char* SATQELMO_API
GetMapaPortasSAT(const char* codigoAtivacao) {
  try {
    return MapeiaPortasSAT(TextoOuVazio(codigoAtivacao));
  } catch (...) {
    return nullptr;
  }
}
