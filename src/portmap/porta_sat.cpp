// GetPortaSAT: the port of the attached SAT with a given serial number.
#include <cstring>
#include <string>
#include <vector>

#include "link/estado_porta.h"
#include "platform/plataforma.h"
#include "portmap/mensagem_mapa.h"
#include "portmap/sondagem.h"
#include "portmap/trava_mapa.h"
#include "satqelmo.h"
#include "state/texto.h"
#include "state/trava_comandos.h"

namespace {

// The port name in a new zero-filled block of its length plus one, which the
// host owns; null when it cannot be allocated.
char* BlocoNomePorta(const char* nome) {
  const std::size_t n = std::strlen(nome);
  char* bloco = static_cast<char*>(PlataformaAlocaBlocoHost(n + 1));
  if (bloco != nullptr) std::memcpy(bloco, nome, n);
  return bloco;
}

char* ProcuraPortaSAT(const char* procurado, std::int32_t numeroSessao,
                      const char* codigoAtivacao) {
  AreaMensagemMapa area{};
  // The map's lock first, then the commands': nothing takes them the other
  // way round.
  GuardaTravaMapa trava;
  GuardaTravaComandos travaComandos;
  RegistraMensagemComTexto(area, "Entered GetPortaSAT(%.*s) @ %ld\r\n",
                           procurado);
  std::vector<PortaSATListada> portas;
  if (!ListaPortasSAT(portas)) return nullptr;

  char* resultado = nullptr;
  for (const PortaSATListada& porta : portas) {
    if (!AbrePortaSondada(area, porta)) continue;
    const char* serie = ConsultaNumeroSerie(numeroSessao, codigoAtivacao);
    const bool achou = serie != nullptr && std::strcmp(serie, procurado) == 0;
    FechaPortaSondada();
    if (achou) {
      // NomePorta now names the wanted device, even when the block cannot
      // be had: the walk ends here.
      resultado = BlocoNomePorta(EstadoPorta.NomePorta);
      break;
    }
  }
  RegistraMensagemComTexto(area, "Exiting GetPortaSAT(%.*s) @ %ld\r\n",
                           procurado);
  return resultado;
}

}  // namespace

extern "C" SATQELMO_EXPORT char* SATQELMO_API GetPortaSAT(
    const char* numeroSerie, int32_t numeroSessao, const char* codigoAtivacao) {
  try {
    // The wanted serial number may lie in BufferRetorno (a host that took it
    // out of an earlier reply), which the first probe overwrites: it is
    // compared as it was at entry.
    const std::string procurado = TextoOuVazio(numeroSerie);
    return ProcuraPortaSAT(procurado.c_str(), numeroSessao,
                           TextoOuVazio(codigoAtivacao));
  } catch (...) {
    return nullptr;
  }
}
