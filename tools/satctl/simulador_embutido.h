// satctl --sim: a simulated SAT for the one command, on a pty linked as
// COM1 in the private directory, with a device tree that lists it. Linux
// only: the simulator needs a pseudo-terminal.
#pragma once

#include <memory>
#include <string>

#include "diretorio_privado.h"

namespace satctl {

struct OpcoesSimulador {
  std::string numeroSerie;
  std::string codigoAtivacao;
  std::string estado;  // ativo, nao-ativado or bloqueado
};

// False where satctl has no embedded simulator (Windows).
bool SimuladorDisponivel();

class SimuladorEmbutido {
 public:
  // The port number the simulator is linked as (COM1).
  static constexpr int kPorta = 1;

  // Starts it, and points SATQELMO_DEV_DIR and SATQELMO_SYSFS_ROOT at the
  // directory's "dev" and "sys": call before the library's first use. Null
  // with the reason in *erro.
  static std::unique_ptr<SimuladorEmbutido> Inicia(
      const OpcoesSimulador& opcoes, DiretorioPrivado& diretorio,
      std::string* erro);
  virtual ~SimuladorEmbutido() = default;  // stops it and removes its link

 protected:
  SimuladorEmbutido() = default;
};

}  // namespace satctl
