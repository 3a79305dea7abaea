/*
 * Filters the platform's devices down to SAT ports, then probes them one at a time through the
 * shared EstadoPorta and BufferRetorno. A caller opens a port, queries it and closes it before the
 * next; after a failed open it skips the other two steps. The caller holds TravaMapaPortas, which
 * ExtraiNumeroSerie needs.
 */
#include "portmap/sondagem.h"

#include <cstdio>

#include "link/estado_porta.h"
#include "link/localiza_porta.h"
#include "link/saida_padrao.h"
#include "platform/plataforma.h"
#include "portmap/extrai_numero_serie.h"
#include "satqelmo.h"
#include "state/log.h"

bool ListaPortasSAT(std::vector<PortaSATListada>& portas) {
  DetectaSATUSB();
  std::vector<DispositivoPorta> lista;
  // On failure `portas` keeps what it held.
  if (!PlataformaListaPortas(lista)) return false;
  portas.clear();
  for (const DispositivoPorta& d : lista) {
    if (!d.temIdInstancia || !d.idInstancia.starts_with(kPrefixoInstanciaSAT))
      continue;
    // A name of exactly kTamanhoNomePorta characters is left out too, as its terminator would not
    // fit.
    if (!d.chaveAbre || !d.temNomePorta || d.nomePorta.empty() ||
        d.nomePorta.size() >= kTamanhoNomePorta)
      continue;
    portas.push_back(
        {d.nomePorta, d.idInstancia.substr(kPrefixoInstanciaSAT.size())});
  }
  return true;
}

bool AbrePortaSondada(AreaMensagemMapa& area, const PortaSATListada& porta) {
  RegistraMensagemMapa(area, "Port found: %s\r\n", porta.nomePorta.c_str());
  EscreveSaidaPadrao("Port: %s   Serial number: %s\n", porta.nomePorta.c_str(),
                     porta.numeroSerie.c_str());
  // The probe must talk to this port, not to one the host left open.
  if (EstadoPorta.PortaAberta == 1) FechaPorta();
  DefineNomePorta(porta.nomePorta.c_str());
  if (AbrePortaSerial() != 1) {
    RegistraMensagemMapa(area, "Could not open port %s\r\n",
                         EstadoPorta.NomePorta);
    return false;
  }
  RegistraMensagemMapa(area, "Openned port %s\r\n", EstadoPorta.NomePorta);
  return true;
}

const char* ConsultaNumeroSerie(std::int32_t numeroSessao,
                                const char* codigoAtivacao) {
  char* resposta = ConsultarStatusOperacional(numeroSessao, codigoAtivacao);
  // Logged before the extraction, which turns '|' into NUL and would cut the logged reply at its
  // first field.
  GravaLog(resposta);
  return ExtraiNumeroSerie(resposta);
}

void FechaPortaSondada() { FechaPorta(); }
