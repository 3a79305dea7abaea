// The device tree of the simulated devices: each one a present SAT of the
// serial-port class under its COM port name, and a USB device, as Windows
// lists a SAT's serial function.
#include "sim/biblioteca/simulados.h"
#include "state/log.h"

namespace {

constexpr char kIdUsb[] = "USB\\VID_0525&PID_A4A7";
constexpr char kRevisao[] = "&REV_2499";

template <typename Funcao>
bool ParaCadaPresente(Funcao funcao) {
  try {
    auto trava = satsim::TravaSimulados();
    const std::int64_t agora = PlataformaRelogioMs();
    // A search that finds nothing says why in the log.
    if (satsim::Simulados().empty()) GravaLog(satsim::AvisoSimulados().c_str());
    for (const satsim::PortaSimulada& p : satsim::Simulados())
      if (!p.equipamento->Desligado(agora))
        funcao(p.equipamento->Configuracao());
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

bool PlataformaListaPortas(std::vector<DispositivoPorta>& lista) {
  lista.clear();
  const bool lida =
      ParaCadaPresente([&](const satsim::ConfiguracaoEquipamento& c) {
        DispositivoPorta d;
        d.temIdInstancia = true;
        d.idInstancia = std::string(kIdUsb) + "\\" + c.dispositivo.numeroSerie;
        d.chaveAbre = true;
        d.temIdHardware = true;
        d.primeiroIdHardware = std::string(kIdUsb) + kRevisao;
        d.temNomePorta = true;
        d.nomePorta = c.nomePorta;
        lista.push_back(std::move(d));
      });
  if (!lida) lista.clear();
  return lida;
}

bool PlataformaListaUSB(std::vector<DispositivoUSB>& lista) {
  lista.clear();
  const bool lida =
      ParaCadaPresente([&](const satsim::ConfiguracaoEquipamento& c) {
        DispositivoUSB d;
        d.temIdDispositivo = true;
        d.idDispositivo =
            std::string(kIdUsb) + "\\" + c.dispositivo.numeroSerie;
        d.temDescricao = true;
        d.temIdHardware = true;
        d.primeiroIdHardware = std::string(kIdUsb) + kRevisao;
        lista.push_back(std::move(d));
      });
  if (!lida) lista.clear();
  return lida;
}
