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
  // While another process holds the device's state file, the port does not
  // open, as a SAT held by another program does not: the device it has is
  // the options' stand-in, made again from the file once the file is free
  // (tried at each opening).
  bool emUso = false;
  std::int64_t dono = -1;  // the process that holds it, 0 when unknown
  bool fabrica = false;
  std::string origem;  // where the options came from
};

// Takes the port's device when it is in use by another process and that
// process has let it go since. False while it still holds it, with the
// line that the log and the trace are to say in *motivo.
bool TomaDispositivo(PortaSimulada& p, std::string* motivo);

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
