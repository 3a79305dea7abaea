/*
 * Runs a satsim simulator inside satctl and points the library at it. Inicia prepares the device
 * and sysfs trees in the private directory, starts the simulator with its link there, and only
 * then sets the environment variables. The returned object owns the simulator; the directory
 * remains the caller's.
 */
#include "simulador_embutido.h"

#include "arvore_simulada.h"
#include "plataforma/plataforma.h"
#include "sim/simulador.h"

namespace satctl {

namespace {

// Any other name, "ativo" included, gives the active state.
satsim::EstadoDispositivo Estado(const std::string& nome) {
  if (nome == "nao-ativado") return satsim::EstadoDispositivo::naoAtivado;
  if (nome == "bloqueado") return satsim::EstadoDispositivo::bloqueado;
  return satsim::EstadoDispositivo::ativo;
}

class SimuladorNoPty : public SimuladorEmbutido {
 public:
  explicit SimuladorNoPty(std::unique_ptr<satsim::Simulador> simulador)
      : simulador_(std::move(simulador)) {}

 private:
  std::unique_ptr<satsim::Simulador> simulador_;
};

}  // namespace

bool SimuladorDisponivel() { return true; }

std::unique_ptr<SimuladorEmbutido> SimuladorEmbutido::Inicia(
    const OpcoesSimulador& opcoes, DiretorioPrivado& diretorio,
    std::string* erro) {
  const std::string porta = "COM" + std::to_string(kPorta);
  if (!diretorio.CriaDiretorio("dev", erro) ||
      !diretorio.Registra("dev/" + porta, erro) ||
      !CriaArvoreSat(diretorio, "sys", porta, opcoes.numeroSerie, erro))
    return nullptr;

  satsim::ConfiguracaoSimulador c;
  c.dispositivo.numeroSerie = opcoes.numeroSerie;
  c.dispositivo.codigoAtivacao = opcoes.codigoAtivacao;
  c.dispositivo.estado = Estado(opcoes.estado);
  c.link = diretorio.Dentro("dev/" + porta);
  auto simulador = satsim::Simulador::Inicia(std::move(c), erro);
  if (simulador == nullptr) return nullptr;
  // From here on CaminhoPorta resolves the port name to the simulator's link.
  DefineVariavel("SATQELMO_DEV_DIR", diretorio.Dentro("dev"));
  DefineVariavel("SATQELMO_SYSFS_ROOT", diretorio.Dentro("sys"));
  return std::make_unique<SimuladorNoPty>(std::move(simulador));
}

}  // namespace satctl
