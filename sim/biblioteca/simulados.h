// The simulated devices of the process: made on first use from the
// library's options, each on its own COM port name, and kept until unload.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/plataforma.h"
#include "sim/biblioteca/equipamento.h"

namespace satsim {

struct PortaSimulada {
  std::unique_ptr<Equipamento> equipamento;
  bool aberta = false;
  TemposPorta tempos{};
  // What the diagnostic log says at each opening of the port: that it is a
  // simulator, and where its state lives (or why it has none).
  std::string aviso;
  std::intptr_t trava = -1;
  // The device's state file is held while its port is open, as a SAT's port
  // is held by the program that opened it: another process meanwhile finds
  // the port in use. Read at the first opening (after the factory reset
  // --fabrica asks for), read again at each later one.
  bool fabrica = false;
  bool estadoLido = false;
  bool semArquivo = false;  // from the options alone, for good
  std::string origem;       // where the options came from
  std::string base;         // the log's line before where the state lives
};

// At the opening of the port: takes its state file and reads it. False
// while another process holds it, with the line that the log and the trace
// are to say in *motivo.
bool TomaDispositivo(PortaSimulada& p, std::string* motivo);
// At the closing of the port: lets the state file go.
void SoltaDispositivo(PortaSimulada& p);

// Held around every use of the devices.
std::unique_lock<std::mutex> TravaSimulados();

// The devices, made on the first call (under TravaSimulados). Empty when
// the options could not be read; why, then, is in AvisoSimulados().
std::vector<PortaSimulada>& Simulados();
const std::string& AvisoSimulados();

// The device of an open port's handle, or null.
PortaSimulada* PortaDoHandle(PortaSerial porta);
PortaSerial HandleDaPorta(const PortaSimulada& porta);

// `texto` (UTF-8 or Latin-1) in Latin-1, the library's own text encoding.
std::string EmLatin1(const std::string& texto);

}  // namespace satsim
