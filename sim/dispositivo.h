// The device model: one request payload in, one reply payload out, and what
// the device keeps in between.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "sim/documentos/calendario.h"
#include "sim/estado/dispositivo_estado.h"
#include "sim/estado/memoria.h"

namespace satsim {

// How the device answers ConsultarStatusOperacional.
enum class ModoStatus {
  normal,
  erro,      // the standard layout with codigoStatus
  semSerie,  // the full reply with an empty NSERIE field
  mudo,      // reads the request and never answers it
};

// A refusal asked on the command line: the command answers `codigo` (not a
// success) in its refusal layout, `vezes` times, or always when 0.
struct RecusaForcada {
  std::string comando;
  std::string codigo;
  int vezes = 0;
};

struct ConfiguracaoDispositivo {
  std::string numeroSerie = "900004019";
  // The activation code of a device that starts active or blocked; a device
  // that starts not activated gets its code from AtivarSAT.
  std::string codigoAtivacao = "12345678";
  // TrocarCodigoDeAtivacao's option 2 takes this code; empty refuses it.
  std::string codigoEmergencia;
  EstadoDispositivo estado = EstadoDispositivo::ativo;
  // The taxpayer: all of it for a device that starts active or blocked;
  // a device that starts not activated takes only the name, address and
  // regime, and the IE when ieInformada (its CNPJ comes from AtivarSAT).
  Contribuinte contribuinte = ContribuinteDesenvolvimento();
  bool ieInformada = false;
  int codigoUf = 35;
  // The software house a device that starts active or blocked is associated
  // with; a device not activated gets one from AssociarAssinatura.
  std::string cnpjSoftwareHouse = kCnpjSoftwareHouseDesenvolvimento;
  std::string assinaturaAc = kAssinaturaAcDesenvolvimento;
  ModoStatus status = ModoStatus::normal;
  std::string codigoStatus = "10099";
  // When not empty, the device's memory is read from this file at the start
  // (made there when missing) and written back after every command.
  std::string arquivoEstado;
  // Calendar clock for emission dates and the cancellation deadline; empty
  // means the system's.
  std::function<Instante()> relogio;
  // What ConsultarStatusOperacional reports, each kept in the state file
  // and, when given, set over the state's at every start: the last
  // communication with SEFAZ as days before the start, STATUS_LAN,
  // MT_USADA, and the device clock's offset from `relogio`, in seconds.
  std::optional<int> diasSemSefaz;
  std::optional<std::string> estadoRede;
  std::optional<std::string> memoriaUsada;
  std::optional<long long> desvioRelogioS;
  std::vector<RecusaForcada> recusas;
  // Seed of the key and signature numbers; 0 draws one.
  uint32_t semente = 0;
  // When not empty, what the device says it is (a simulator): a line of its
  // log at every start, and ConsultarSAT's free-text mensagemSEFAZ.
  std::string identificacao;
};

class Dispositivo {
 public:
  explicit Dispositivo(ConfiguracaoDispositivo configuracao);

  // Reads the state file, or makes it from the configuration when it does
  // not exist yet. False with the reason in *erro for a file that cannot be
  // read or written, or that belongs to another device. Without a state file
  // it does nothing.
  bool AbreEstado(std::string* erro);

  // Reads the state file again, which another process may have changed
  // since, and puts this device's settings over it (a new file is written
  // from the memory). False with the reason, the memory as it was, when the
  // file cannot be read.
  bool RecarregaEstado(std::string* erro);

  // The reply to a request frame's payload ("%06d|Command|params..."). Never
  // fails: a request it cannot serve gets an error reply. Empty when the
  // device does not answer (the mute status fault).
  std::vector<uint8_t> Responde(std::span<const uint8_t> carga);

  const std::optional<VendaAutorizada>& UltimaVenda() const {
    return memoria_.ultimaVenda;
  }
  const std::optional<CancelamentoAutorizado>& UltimoCancelamento() const {
    return memoria_.ultimoCancelamento;
  }
  const MemoriaSat& Memoria() const { return memoria_; }
  const ConfiguracaoDispositivo& Configuracao() const { return config_; }
  // Why the last write of the state file failed; empty when it did not.
  const std::string& ErroGravacao() const { return erroGravacao_; }

 private:
  Instante Agora() const;
  // The settings given over what the memory holds.
  void AplicaAjustes();
  // Reads the state file into the memory, with this device's settings over
  // it (*lido), or writes the memory as a new one when there is none.
  bool LeOuCriaEstado(bool* lido, std::string* erro);
  // The refusal asked for this command, when one is still due.
  const RecusaForcada* RecusaDevida(const std::string& comando);
  void Grava();
  void RegistraIdentificacao();

  ConfiguracaoDispositivo config_;
  std::mt19937 aleatorio_;
  MemoriaSat memoria_;
  std::string erroGravacao_;
  std::vector<int> recusasRestantes_;  // per recusa; -1: always
};

// The result-code family of a SAT command ("06" for EnviarDadosVenda); empty
// for a name that belongs to none.
std::string FamiliaComando(const std::string& comando);

// A command the device serves (the names hosts send it).
bool ComandoDoSat(std::string_view comando);

}  // namespace satsim
