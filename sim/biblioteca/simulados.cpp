#include "sim/biblioteca/simulados.h"

#include <cstdio>

#include "sim/biblioteca/opcoes_biblioteca.h"
#include "sim/biblioteca/sistema.h"

namespace satsim {

namespace {

// Handles are small numbers of their own: the index plus this.
constexpr PortaSerial kPrimeiroHandle = 0x5A7000;

// What the device answers ConsultarSAT with at the end, and its log says:
// ASCII, as a device's log is.
constexpr char kIdentificacao[] =
    "SIMULADOR satqelmo, para desenvolvimento e testes";

struct Conjunto {
  bool feito = false;
  std::vector<PortaSimulada> portas;
  std::string aviso;
  ~Conjunto() {
    for (PortaSimulada& p : portas) LiberaTrava(p.trava);
  }
};

Conjunto& Unico() {
  static Conjunto conjunto;
  return conjunto;
}

std::mutex& Mutex() {
  static std::mutex m;
  return m;
}

const std::string kSemArquivo =
    "; estado s\xf3 das op\xe7\xf5"
    "es, sem arquivo";

// The device of `e` in `p`: its state file, when it has one, held by this
// process alone, replaced by the factory state when asked, and read. While
// another process holds the file, p.emUso, and the device is the options'
// stand-in; the configuration, file included, stays in p.equipamento for
// the next try.
void MontaDispositivo(PortaSimulada& p, ConfiguracaoEquipamento e,
                      const std::string& semArquivo) {
  const ConfiguracaoDispositivo& d = e.dispositivo;
  p.emUso = false;
  p.aviso = "SIMULADOR satqelmo: " + e.nomePorta +
            " \xe9 um SAT simulado (s\xe9rie " + d.numeroSerie +
            "), n\xe3o um equipamento";
  ConfiguracaoDispositivo usada = d;
  std::string erro;
  if (d.arquivoEstado.empty()) {
    p.aviso += kSemArquivo + semArquivo;
  } else {
    p.trava = TravaArquivo(d.arquivoEstado, &p.dono, &erro);
    if (p.trava == -1 && p.dono != -1) {
      p.emUso = true;
      usada.arquivoEstado.clear();
      auto substituto = std::make_unique<Dispositivo>(usada);
      p.equipamento =
          std::make_unique<Equipamento>(std::move(e), std::move(substituto));
      return;
    }
    if (p.trava == -1) {
      p.aviso += kSemArquivo + ": " + EmLatin1(erro);
      usada.arquivoEstado.clear();
    } else {
      if (p.fabrica) std::remove(d.arquivoEstado.c_str());
      p.aviso += "; estado em " + d.arquivoEstado;
    }
  }
  auto dispositivo = std::make_unique<Dispositivo>(usada);
  if (!dispositivo->AbreEstado(&erro)) {
    // A file that cannot be read, or of another device: the device starts
    // from the options alone and leaves that file as it is.
    p.aviso += " (ileg\xedvel: " + EmLatin1(erro) +
               "; estado s\xf3 das op\xe7\xf5"
               "es)";
    usada.arquivoEstado.clear();
    dispositivo = std::make_unique<Dispositivo>(usada);
  }
  if (!p.origem.empty())
    p.aviso +=
        "; op\xe7\xf5"
        "es de " +
        p.origem;
  p.equipamento =
      std::make_unique<Equipamento>(std::move(e), std::move(dispositivo));
}

void Faz(Conjunto& c) {
  c.feito = true;
  std::string origem, erro;
  const std::string texto = TextoOpcoesBiblioteca(&origem);
  OpcoesBiblioteca opcoes;
  if (!LeOpcoesBiblioteca(texto, &opcoes, &erro)) {
    c.aviso =
        "SIMULADOR satqelmo: nenhum SAT simulado, op\xe7\xf5"
        "es de " +
        origem + " recusadas: " + EmLatin1(erro);
    return;
  }
  // Where the devices without a file of their own keep their state, or why
  // they have none.
  std::string semArquivo = " (--sem-estado-arquivo)";
  std::string diretorio;
  const bool algumSemArquivo = [&] {
    for (const auto& d : opcoes.satsim.dispositivos)
      if (d.configuracao.dispositivo.arquivoEstado.empty()) return true;
    return false;
  }();
  if (algumSemArquivo && !opcoes.semArquivo) {
    std::string erroDiretorio;
    diretorio = DiretorioEstadoPadrao(&erroDiretorio);
    semArquivo = ": " + EmLatin1(erroDiretorio);
  }

  const bool verboso = opcoes.satsim.verboso;
  for (std::size_t i = 0; i < opcoes.satsim.dispositivos.size(); ++i) {
    OpcoesDispositivo& o = opcoes.satsim.dispositivos[i];
    ConfiguracaoEquipamento e;
    e.dispositivo = std::move(o.configuracao.dispositivo);
    e.dispositivo.identificacao = kIdentificacao;
    if (e.dispositivo.arquivoEstado.empty() && !diretorio.empty())
      e.dispositivo.arquivoEstado = CaminhoEm(
          diretorio, "simulador-" + e.dispositivo.numeroSerie + ".estado");
    e.falha = o.configuracao.falha;
    e.nomePorta = "COM" + std::to_string(opcoes.portas[i]);
    e.arquivoQuadros = o.arquivoQuadros;
    const std::string prefixo = "satsim " + e.nomePorta + ": ";
    e.registro = [verboso, prefixo](const std::string& linha) {
      if (verboso || linha.rfind("!! ", 0) == 0)
        PlataformaRastro((prefixo + linha + "\n").c_str());
    };
    PortaSimulada p;
    p.fabrica = opcoes.fabrica;
    p.origem = origem;
    MontaDispositivo(p, std::move(e), semArquivo);
    c.portas.push_back(std::move(p));
  }
}

}  // namespace

std::unique_lock<std::mutex> TravaSimulados() {
  return std::unique_lock<std::mutex>(Mutex());
}

std::vector<PortaSimulada>& Simulados() {
  Conjunto& c = Unico();
  if (!c.feito) {
    try {
      Faz(c);
    } catch (...) {
      c.portas.clear();
      c.aviso = "SIMULADOR satqelmo: nenhum SAT simulado (falta mem\xf3ria)";
    }
  }
  return c.portas;
}

const std::string& AvisoSimulados() { return Unico().aviso; }

PortaSimulada* PortaDoHandle(PortaSerial porta) {
  std::vector<PortaSimulada>& portas = Simulados();
  const PortaSerial i = porta - kPrimeiroHandle;
  if (i < 0 || i >= static_cast<PortaSerial>(portas.size())) return nullptr;
  PortaSimulada& p = portas[static_cast<std::size_t>(i)];
  return p.aberta ? &p : nullptr;
}

PortaSerial HandleDaPorta(const PortaSimulada& porta) {
  const std::vector<PortaSimulada>& portas = Simulados();
  return kPrimeiroHandle + (&porta - portas.data());
}

bool TomaDispositivo(PortaSimulada& p, std::string* motivo) {
  if (!p.emUso) return true;
  MontaDispositivo(p, p.equipamento->Configuracao(), {});
  if (!p.emUso) return true;
  const ConfiguracaoEquipamento& e = p.equipamento->Configuracao();
  *motivo = "SIMULADOR satqelmo: " + e.nomePorta + " in use by process " +
            (p.dono > 0 ? std::to_string(p.dono) : std::string("?")) +
            ", state file " + e.dispositivo.arquivoEstado;
  return false;
}

std::string EmLatin1(const std::string& texto) {
  std::string saida;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(texto[i]);
    const unsigned char d =
        i + 1 < texto.size() ? static_cast<unsigned char>(texto[i + 1]) : 0;
    if ((c == 0xC2 || c == 0xC3) && (d & 0xC0) == 0x80) {
      saida.push_back(static_cast<char>(((c & 0x03) << 6) | (d & 0x3F)));
      ++i;
    } else {
      saida.push_back(static_cast<char>(c));
    }
  }
  return saida;
}

}  // namespace satsim
