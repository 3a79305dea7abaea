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

// Local to the function, so the mutex exists before its first use, even during static
// initialisation.
std::mutex& Mutex() {
  static std::mutex m;
  return m;
}

const std::string kSemArquivo =
    "; estado s\xf3 das op\xe7\xf5"
    "es, sem arquivo";

// The device from the options alone, for good, with why in the log's line.
void SemArquivo(PortaSimulada& p, const std::string& porque) {
  ConfiguracaoDispositivo d = p.equipamento->Configuracao().dispositivo;
  d.arquivoEstado.clear();
  p.equipamento->TrocaModelo(std::make_unique<Dispositivo>(d));
  p.semArquivo = true;
  p.aviso = p.base + porque;
}

void Origem(PortaSimulada& p) {
  if (!p.origem.empty())
    p.aviso +=
        "; op\xe7\xf5"
        "es de " +
        p.origem;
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
  std::string semMotivo = " (--sem-estado-arquivo)";
  std::string diretorio;
  const bool algumSemArquivo = [&] {
    for (const auto& d : opcoes.satsim.dispositivos)
      if (d.configuracao.dispositivo.arquivoEstado.empty()) return true;
    return false;
  }();
  if (algumSemArquivo && !opcoes.semArquivo) {
    std::string erroDiretorio;
    diretorio = DiretorioEstadoPadrao(&erroDiretorio);
    semMotivo = ": " + EmLatin1(erroDiretorio);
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
    p.base = "SIMULADOR satqelmo: " + e.nomePorta +
             " \xe9 um SAT simulado (s\xe9rie " + e.dispositivo.numeroSerie +
             "), n\xe3o um equipamento";
    const bool semArquivo = e.dispositivo.arquivoEstado.empty();
    auto dispositivo = std::make_unique<Dispositivo>(e.dispositivo);
    p.equipamento =
        std::make_unique<Equipamento>(std::move(e), std::move(dispositivo));
    if (semArquivo) {
      p.semArquivo = true;
      p.aviso = p.base + kSemArquivo + semMotivo;
      Origem(p);
    }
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
      // Drops the devices already built, so callers see an empty set and not a partial one.
      c.portas.clear();
      c.aviso = "SIMULADOR satqelmo: nenhum SAT simulado (falta mem\xf3ria)";
    }
  }
  return c.portas;
}

// Filled by Simulados, so call that first; it stays empty when the options were accepted.
const std::string& AvisoSimulados() { return Unico().aviso; }

// Null for a handle out of range and for a port that is not open. The handle is the index plus
// kPrimeiroHandle, so a port has the same one each time it is opened.
PortaSimulada* PortaDoHandle(PortaSerial porta) {
  std::vector<PortaSimulada>& portas = Simulados();
  const PortaSerial i = porta - kPrimeiroHandle;
  if (i < 0 || i >= static_cast<PortaSerial>(portas.size())) return nullptr;
  PortaSimulada& p = portas[static_cast<std::size_t>(i)];
  return p.aberta ? &p : nullptr;
}

PortaSerial HandleDaPorta(const PortaSimulada& porta) {
  const std::vector<PortaSimulada>& portas = Simulados();
  // The index comes from the address, so `porta` must be an element of the set itself, not a copy.
  return kPrimeiroHandle + (&porta - portas.data());
}

bool TomaDispositivo(PortaSimulada& p, std::string* motivo) {
  if (p.semArquivo || p.trava != -1) return true;
  const std::string arquivo =
      p.equipamento->Configuracao().dispositivo.arquivoEstado;
  std::string erro;
  std::int64_t dono = -1;
  p.trava = TravaArquivo(arquivo, &dono, &erro);
  if (p.trava == -1 && dono != -1) {
    *motivo = "SIMULADOR satqelmo: " + p.equipamento->Configuracao().nomePorta +
              " in use by process " +
              (dono > 0 ? std::to_string(dono) : std::string("?")) +
              ", state file " + arquivo;
    return false;
  }
  if (p.trava == -1) {
    // No lock to be had, and no one holds it (the lock file cannot be made,
    // or another copy of the library here has it): the device runs from the
    // options alone, without the file.
    SemArquivo(p, kSemArquivo + ": " + EmLatin1(erro));
    Origem(p);
    return true;
  }
  if (p.estadoLido) {
    // Read again: another process may have had the device meanwhile.
    if (!p.equipamento->Modelo().RecarregaEstado(&erro))
      PlataformaRastro(
          ("SIMULADOR satqelmo: " + arquivo + ": " + erro + "\n").c_str());
    return true;
  }
  p.estadoLido = true;
  if (p.fabrica) std::remove(arquivo.c_str());
  p.aviso = p.base + "; estado em " + arquivo;
  if (!p.equipamento->Modelo().AbreEstado(&erro)) {
    // A file that cannot be read, or of another device: the device starts
    // from the options alone and leaves that file as it is.
    SoltaDispositivo(p);
    SemArquivo(p, "; estado em " + arquivo +
                      " (ileg\xedvel: " + EmLatin1(erro) +
                      "; estado s\xf3 das op\xe7\xf5"
                      "es)");
  }
  Origem(p);
  return true;
}

void SoltaDispositivo(PortaSimulada& p) {
  LiberaTrava(p.trava);
  p.trava = -1;
}

// Turns the two-byte UTF-8 forms of U+0080 to U+00FF into single Latin-1 bytes: C3 A9 gives C0 |
// 29 = E9. Other bytes are copied as they are.
std::string EmLatin1(const std::string& texto) {
  std::string saida;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(texto[i]);
    // At the last byte, 0 takes the place of the next one and fails the test below, so a final C3
    // is copied unchanged.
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
