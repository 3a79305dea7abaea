// Windows has no embedded simulator (--sim needs a pseudo-terminal) and
// names no device by path, so satctl never needs its private directory here:
// both say so if asked.
#include "diretorio_privado.h"
#include "simulador_embutido.h"

namespace satctl {

namespace {

constexpr char kSoLinux[] = "só existe no Linux";

}  // namespace

bool SimuladorDisponivel() { return false; }

std::unique_ptr<SimuladorEmbutido> SimuladorEmbutido::Inicia(
    const OpcoesSimulador&, DiretorioPrivado&, std::string* erro) {
  *erro = std::string("o simulador embutido ") + kSoLinux;
  return nullptr;
}

std::unique_ptr<DiretorioPrivado> DiretorioPrivado::Cria(std::string* erro) {
  *erro = std::string("o diretório privado de portas ") + kSoLinux;
  return nullptr;
}

DiretorioPrivado::DiretorioPrivado(std::string caminho)
    : caminho_(std::move(caminho)) {}

DiretorioPrivado::~DiretorioPrivado() = default;

std::string DiretorioPrivado::Dentro(const std::string& relativo) const {
  return caminho_ + "/" + relativo;
}

bool DiretorioPrivado::CriaDiretorio(const std::string&, std::string* erro) {
  *erro = kSoLinux;
  return false;
}

bool DiretorioPrivado::CriaArquivo(const std::string&, const std::string&,
                                   std::string* erro) {
  *erro = kSoLinux;
  return false;
}

bool DiretorioPrivado::CriaLink(const std::string&, const std::string&,
                                std::string* erro) {
  *erro = kSoLinux;
  return false;
}

bool DiretorioPrivado::Registra(const std::string&, std::string* erro) {
  *erro = kSoLinux;
  return false;
}

}  // namespace satctl
