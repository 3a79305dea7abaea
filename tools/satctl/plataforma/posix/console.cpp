// The terminal on POSIX: UTF-8 bytes as they are, the live line drawn with
// a carriage return and erased with the clear-to-end sequence, and the
// erasure on SIGINT and SIGTERM.
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "plataforma/plataforma.h"

namespace satctl {

namespace {

constexpr char kApaga[] = "\r\x1b[K";

constexpr std::array kSinais = {SIGINT, SIGTERM};
std::array<struct sigaction, kSinais.size()> g_anteriores;
volatile sig_atomic_t g_fdApagar = -1;

int Descritor(Fluxo f) {
  switch (f) {
    case Fluxo::entrada:
      return STDIN_FILENO;
    case Fluxo::saida:
      return STDOUT_FILENO;
    case Fluxo::erro:
      break;
  }
  return STDERR_FILENO;
}

// Erases the line, then puts the earlier handler back and raises the signal
// again: it arrives once this handler returns.
void AoInterromper(int sinal) {
  const int fd = g_fdApagar;
  if (fd >= 0) {
    [[maybe_unused]] const ssize_t n = write(fd, kApaga, sizeof kApaga - 1);
  }
  for (std::size_t i = 0; i < kSinais.size(); ++i)
    if (kSinais[i] == sinal) sigaction(sinal, &g_anteriores[i], nullptr);
  raise(sinal);
}

}  // namespace

bool EhTerminal(Fluxo fluxo) { return isatty(Descritor(fluxo)) == 1; }

void PreparaProcesso() { signal(SIGPIPE, SIG_IGN); }

bool Escreve(Fluxo fluxo, std::string_view utf8) {
  std::fflush(fluxo == Fluxo::saida ? stdout : stderr);
  return EscreveDescritor(Descritor(fluxo), utf8);
}

bool EscreveBytes(Fluxo fluxo, std::string_view bytes) {
  return Escreve(fluxo, bytes);
}

bool DefineCodificacaoSaida(std::string_view) { return false; }

bool EscreveDescritor(int fd, std::string_view texto) {
  while (!texto.empty()) {
    const ssize_t n = write(fd, texto.data(), texto.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    texto.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string RedesenhoLinha(std::string_view texto) {
  return "\r" + std::string(texto) + "\x1b[K";
}

std::string_view ApagamentoLinha() { return kApaga; }

void ArmaApagamentoNaInterrupcao(int fd) {
  g_fdApagar = fd;
  struct sigaction acao {};
  acao.sa_handler = AoInterromper;
  sigemptyset(&acao.sa_mask);
  for (std::size_t i = 0; i < kSinais.size(); ++i)
    sigaction(kSinais[i], &acao, &g_anteriores[i]);
}

void DesarmaApagamentoNaInterrupcao() {
  for (std::size_t i = 0; i < kSinais.size(); ++i)
    sigaction(kSinais[i], &g_anteriores[i], nullptr);
  g_fdApagar = -1;
}

}  // namespace satctl
