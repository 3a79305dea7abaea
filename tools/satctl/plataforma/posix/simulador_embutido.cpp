#include "simulador_embutido.h"

#include <cstdlib>

#include "arvore_simulada.h"
#include "sim/simulador.h"

namespace satctl {

namespace {

satsim::EstadoDispositivo Estado(const std::string& nome) {
  if (nome == "nao-ativado") return satsim::EstadoDispositivo::naoAtivado;
  if (nome == "bloqueado") return satsim::EstadoDispositivo::bloqueado;
  return satsim::EstadoDispositivo::ativo;
}

}  // namespace

SimuladorEmbutido::SimuladorEmbutido(
    std::unique_ptr<satsim::Simulador> simulador)
    : simulador_(std::move(simulador)) {}

SimuladorEmbutido::~SimuladorEmbutido() = default;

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
  setenv("SATQELMO_DEV_DIR", diretorio.Dentro("dev").c_str(), 1);
  setenv("SATQELMO_SYSFS_ROOT", diretorio.Dentro("sys").c_str(), 1);
  return std::unique_ptr<SimuladorEmbutido>(
      new SimuladorEmbutido(std::move(simulador)));
}

}  // namespace satctl
