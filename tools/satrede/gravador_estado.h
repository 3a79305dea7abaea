// The worker's state file written on a thread of its own, in the order the
// writes are asked, so that writing down the next block of sessions never
// holds the device. Each write holds the whole state: a write asked while
// another waits replaces it, and covers what it would have written.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "estado.h"

namespace satrede {

class GravadorEstado {
 public:
  explicit GravadorEstado(std::string arquivo);
  ~GravadorEstado();  // after the writes already asked
  GravadorEstado(const GravadorEstado&) = delete;
  GravadorEstado& operator=(const GravadorEstado&) = delete;

  // Asks a write of `e`: its ticket.
  unsigned long long Pede(const EstadoTrabalhador& e);
  // Whether what ticket `t` holds is on disk: waits for its write when
  // `espera`, else answers at once. False with the reason of the write
  // that failed.
  bool Gravado(unsigned long long t, bool espera, std::string* erro);

 private:
  void Grava();

  const std::string arquivo_;
  std::mutex trava_;
  std::condition_variable pedido_, feito_;
  std::optional<EstadoTrabalhador> proximo_;
  unsigned long long pedidos_ = 0;   // tickets given
  unsigned long long feitos_ = 0;    // tickets whose write ended
  unsigned long long gravados_ = 0;  // tickets on disk
  std::string erro_;
  bool encerra_ = false;
  std::thread fio_;
};

}  // namespace satrede
