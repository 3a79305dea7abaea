/*
 * Draws a waiting line with elapsed time and a bar, and keeps it fresh from a thread. The
 * constructor draws once and starts the thread, which redraws on each timeout until the destructor
 * sets parar_ under trava_ and wakes it.
 */
#include "progresso.h"

#include <algorithm>
#include <cstdio>

#include "plataforma/plataforma.h"

namespace satctl {

namespace {

constexpr int kCelulasBarra = 20;
constexpr auto kIntervalo = std::chrono::milliseconds(100);
}  // namespace

std::string TextoProgresso(std::string_view exportacao,
                           std::chrono::milliseconds decorrido,
                           int limiteSegundos) {
  // Whole tenths, rounded down, with a negative time taken as 0: 450 ms gives 4, shown as "0,4 s".
  const long long decimos = std::max<long long>(decorrido.count(), 0) / 100;
  char tempo[64];
  std::snprintf(tempo, sizeof tempo, "%lld,%lld s", decimos / 10, decimos % 10);
  std::string texto = "aguardando " + std::string(exportacao) + " ";
  if (limiteSegundos <= 0) return texto + tempo;
  const long long limiteMs = 1000LL * limiteSegundos;
  // 450 ms of a 2 s limit fills 450 * 20 / 2000 = 4 cells; past the limit the bar stays at 20, so
  // the padding below never goes negative.
  const long long cheias = std::min<long long>(
      kCelulasBarra,
      std::max<long long>(decorrido.count(), 0) * kCelulasBarra / limiteMs);
  texto += "[" + std::string(static_cast<std::size_t>(cheias), '#') +
           std::string(static_cast<std::size_t>(kCelulasBarra - cheias), ' ') +
           "] " + tempo + " de " + std::to_string(limiteSegundos) + " s";
  return texto;
}

bool ProgressoNoTerminal() { return EhTerminal(Fluxo::erro); }

LinhaProgresso::LinhaProgresso(std::string exportacao, int limiteSegundos,
                               int fd, bool ativa)
    : exportacao_(std::move(exportacao)),
      limiteSegundos_(limiteSegundos),
      fd_(fd),
      inicio_(std::chrono::steady_clock::now()) {
  if (!ativa) return;
  ArmaApagamentoNaInterrupcao(fd_);
  Desenha();
  linha_ = std::thread([this] { Executa(); });
}

LinhaProgresso::~LinhaProgresso() {
  // An inactive line never started a thread, so there is nothing to stop or erase.
  if (!linha_.joinable()) return;
  {
    std::lock_guard<std::mutex> l(trava_);
    parar_ = true;
  }
  acorda_.notify_one();
  linha_.join();
  // Only after the join, or a last redraw could bring the line back.
  EscreveDescritor(fd_, ApagamentoLinha());
  DesarmaApagamentoNaInterrupcao();
}

void LinhaProgresso::Desenha() {
  const auto decorrido = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - inicio_);
  EscreveDescritor(fd_, RedesenhoLinha(TextoProgresso(exportacao_, decorrido,
                                                      limiteSegundos_)));
}

void LinhaProgresso::Executa() {
  std::unique_lock<std::mutex> l(trava_);
  while (!acorda_.wait_for(l, kIntervalo, [this] { return parar_; })) Desenha();
}

}  // namespace satctl
