// The steps that both port-mapping exports take for each attached SAT: the
// list of SAT ports, and the probe of one (open, status query, close).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "portmap/mensagem_mapa.h"

struct PortaSATListada {
  std::string nomePorta;    // fits NomePorta
  std::string numeroSerie;  // the rest of the instance id after the prefix
};

// Runs DetectaSATUSB, then lists, in the platform's order, the serial-port
// devices whose instance id begins with the SAT prefix and whose device key
// opens. A device whose port name cannot be read, is empty or does not fit
// NomePorta has no port to probe and is left out. False when the platform's
// device list cannot be had.
bool ListaPortasSAT(std::vector<PortaSATListada>& portas);

// Logs the port found and writes it with the serial number to standard
// output, closes a port left open, names this one in NomePorta and opens it.
// Logs the outcome; true when the port is open.
bool AbrePortaSondada(AreaMensagemMapa& area, const PortaSATListada& porta);

// Sends ConsultarStatusOperacional over the open port, logs its reply once
// more and returns the serial number inside BufferRetorno, or null.
const char* ConsultaNumeroSerie(std::int32_t numeroSessao,
                                const char* codigoAtivacao);

// Ends the probe: the port is closed; the reply stays in BufferRetorno.
void FechaPortaSondada();
