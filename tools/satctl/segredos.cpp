#include "segredos.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace satctl {

namespace {

// The terminal's settings before the echo went off, restored also when the
// question is interrupted.
struct termios g_terminal;
int g_fdTerminal = -1;
struct sigaction g_anterior;

void AoInterromper(int sinal) {
  if (g_fdTerminal >= 0) tcsetattr(g_fdTerminal, TCSAFLUSH, &g_terminal);
  signal(sinal, SIG_DFL);
  raise(sinal);
}

void Escreve(const char* texto) {
  [[maybe_unused]] const ssize_t n =
      write(STDERR_FILENO, texto, std::strlen(texto));
}

std::optional<std::string> Pergunta(const char* pergunta, int entrada) {
  if (tcgetattr(entrada, &g_terminal) != 0) return std::nullopt;
  struct termios semEco = g_terminal;
  semEco.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  semEco.c_lflag |= ECHONL;
  g_fdTerminal = entrada;
  struct sigaction acao {};
  acao.sa_handler = AoInterromper;
  sigemptyset(&acao.sa_mask);
  sigaction(SIGINT, &acao, &g_anterior);
  Escreve(pergunta);
  std::optional<std::string> linha;
  if (tcsetattr(entrada, TCSAFLUSH, &semEco) == 0) {
    std::string texto;
    char c;
    ssize_t n;
    while ((n = read(entrada, &c, 1)) == 1 && c != '\n') texto += c;
    if (n == 1 || !texto.empty()) linha = std::move(texto);
    tcsetattr(entrada, TCSAFLUSH, &g_terminal);
  }
  sigaction(SIGINT, &g_anterior, nullptr);
  g_fdTerminal = -1;
  if (linha && !linha->empty() && linha->back() == '\r') linha->pop_back();
  return linha;
}

}  // namespace

std::optional<std::string> LeSegredo(const std::optional<std::string>& opcao,
                                     const char* variavel, const char* pergunta,
                                     int entrada) {
  if (opcao) return opcao;
  const char* ambiente = std::getenv(variavel);
  if (ambiente != nullptr && ambiente[0] != '\0') return std::string(ambiente);
  if (isatty(entrada) != 1) return std::nullopt;
  return Pergunta(pergunta, entrada);
}

}  // namespace satctl
