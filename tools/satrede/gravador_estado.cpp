/*
 * Runs one writer thread over a single pending slot and hands out numbered tickets. Pede fills the
 * slot and wakes Grava, which empties it, writes with the lock released and then publishes the
 * outcome Gravado reads. The slot and the counters are touched only under trava_.
 */
#include "gravador_estado.h"

#include <utility>

namespace satrede {

GravadorEstado::GravadorEstado(std::string arquivo)
    : arquivo_(std::move(arquivo)), fio_([this] { Grava(); }) {}

GravadorEstado::~GravadorEstado() {
  {
    std::lock_guard<std::mutex> l(trava_);
    encerra_ = true;
  }
  pedido_.notify_one();
  fio_.join();
}

unsigned long long GravadorEstado::Pede(const EstadoTrabalhador& e) {
  unsigned long long t;
  {
    std::lock_guard<std::mutex> l(trava_);
    proximo_ = e;
    t = ++pedidos_;
  }
  pedido_.notify_one();
  return t;
}

bool GravadorEstado::Gravado(unsigned long long t, bool espera,
                             std::string* erro) {
  std::unique_lock<std::mutex> l(trava_);
  if (espera) feito_.wait(l, [&] { return feitos_ >= t; });
  // Tested before the error: a later write that succeeded also settles a ticket whose own write
  // failed.
  if (gravados_ >= t) return true;
  if (feitos_ >= t && erro != nullptr) *erro = erro_;
  return false;
}

void GravadorEstado::Grava() {
  std::unique_lock<std::mutex> l(trava_);
  for (;;) {
    pedido_.wait(l, [this] { return proximo_ || encerra_; });
    if (!proximo_) return;
    EstadoTrabalhador e = std::move(*proximo_);
    proximo_.reset();
    // Tickets 2 and 3 asked while 1 is being written leave pedidos_ at 3, so the next write
    // settles both.
    const unsigned long long t = pedidos_;
    l.unlock();
    std::string erro;
    const bool certo = GravaEstado(arquivo_, e, &erro);
    l.lock();
    feitos_ = t;
    if (certo)
      gravados_ = t;
    else
      erro_ = erro;
    feito_.notify_all();
  }
}

}  // namespace satrede
