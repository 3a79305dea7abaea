// A simulated SAT on its line, inside the process: request bytes go in as a
// write hands them over, and the reply's bytes come out on the line's own
// timeline (delays, silence, trickles, a hang-up), read as they would have
// arrived. No thread: the timeline is read against the monotonic clock
// whenever the port is used. Not thread-safe; the set of devices holds its
// lock around every call.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "sim/dispositivo.h"
#include "sim/linha/falha.h"
#include "sim/linha/quadro.h"

namespace satsim {

inline constexpr std::int64_t kNunca = INT64_MAX;

struct ConfiguracaoEquipamento {
  ConfiguracaoDispositivo dispositivo;
  ConfiguracaoFalha falha;
  std::string nomePorta;       // COM3
  std::string arquivoQuadros;  // --grava: each request frame, raw
  // One line per request and reply (secrets masked), and per state file
  // not written ("!! ").
  std::function<void(const std::string&)> registro;
};

class Equipamento {
 public:
  // The device's state file must have been opened (Dispositivo::AbreEstado)
  // by whoever made `dispositivo`.
  Equipamento(ConfiguracaoEquipamento configuracao,
              std::unique_ptr<Dispositivo> dispositivo);
  ~Equipamento();
  Equipamento(const Equipamento&) = delete;
  Equipamento& operator=(const Equipamento&) = delete;

  const ConfiguracaoEquipamento& Configuracao() const { return config_; }
  // The device behind the line, and another in its place (the line's
  // timeline goes on).
  Dispositivo& Modelo() { return *dispositivo_; }
  void TrocaModelo(std::unique_ptr<Dispositivo> dispositivo) {
    dispositivo_ = std::move(dispositivo);
  }

  // The request bytes, as written at `agora` (ms): each complete frame is
  // answered, its reply planned on the timeline. False once the line is down.
  bool Recebe(std::span<const uint8_t> bytes, std::int64_t agora);

  // Moves what has arrived by `agora` into the received bytes.
  void Chega(std::int64_t agora);
  // Takes up to `n` received bytes; the arrival time of the last one taken
  // goes to *chegada.
  std::uint32_t Retira(std::uint8_t* destino, std::uint32_t n,
                       std::int64_t* chegada);
  std::size_t Recebidos() const { return totalRecebido_; }
  // Discards the received bytes; what is still on its way keeps coming.
  void Descarta();
  // When the next byte arrives; kNunca when none is on its way.
  std::int64_t ProximaChegada() const;

  // The hang-up fault has cut the line by `agora`: nothing more comes or
  // goes, and the port cannot be opened again.
  bool Desligado(std::int64_t agora) const;

 private:
  struct Trecho {
    std::int64_t quando;
    std::vector<std::uint8_t> bytes;
  };
  void Atende(const QuadroRequisicao& q, std::int64_t agora);
  void Registra(const std::string& linha) const;

  ConfiguracaoEquipamento config_;
  std::unique_ptr<Dispositivo> dispositivo_;
  LeitorQuadros leitor_;
  std::mt19937 aleatorio_;
  int requisicoes_ = 0;
  std::deque<Trecho> caminho_;  // planned, in order of arrival
  // Arrived and not yet read: whole pieces, the first one read from
  // inicioRecebido_ on.
  std::deque<Trecho> recebidos_;
  std::size_t inicioRecebido_ = 0;
  std::size_t totalRecebido_ = 0;
  // The endless trickle of the current reply: one byte every intervalo from
  // gotejaDesde on, until the next request.
  bool goteja_ = false;
  std::int64_t gotejaProximo_ = 0;
  std::int64_t gotejaIntervalo_ = 0;
  std::uint8_t byteGotejado_ = 0;
  std::int64_t desligaEm_ = kNunca;
  std::FILE* quadros_ = nullptr;
};

}  // namespace satsim
