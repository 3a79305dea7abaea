// The code prompt on a POSIX terminal: echo off (the line feed still shown),
// the terminal's settings restored also when the question is interrupted.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "plataforma/plataforma.h"

namespace satctl {

namespace {

struct termios g_terminal;
volatile sig_atomic_t g_restaurar = 0;
struct sigaction g_anterior;

void AoInterromper(int sinal) {
  if (g_restaurar != 0) tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_terminal);
  sigaction(sinal, &g_anterior, nullptr);
  raise(sinal);
}

}  // namespace

std::optional<std::string> PerguntaSemEco(const char* pergunta) {
  if (tcgetattr(STDIN_FILENO, &g_terminal) != 0) return std::nullopt;
  struct termios semEco = g_terminal;
  semEco.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  semEco.c_lflag |= ECHONL;
  struct sigaction acao {};
  acao.sa_handler = AoInterromper;
  sigemptyset(&acao.sa_mask);
  sigaction(SIGINT, &acao, &g_anterior);
  g_restaurar = 1;
  std::optional<std::string> linha;
  // The echo off before the question: nothing typed after it is dropped.
  if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &semEco) == 0) {
    Escreve(Fluxo::erro, pergunta);
    std::string texto;
    char c;
    ssize_t n;
    while ((n = read(STDIN_FILENO, &c, 1)) == 1 && c != '\n') texto += c;
    if (n == 1 || !texto.empty()) linha = std::move(texto);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_terminal);
    // Ended by Ctrl-D: no line feed was echoed.
    if (n != 1) Escreve(Fluxo::erro, "\n");
  }
  g_restaurar = 0;
  sigaction(SIGINT, &g_anterior, nullptr);
  if (linha && !linha->empty() && linha->back() == '\r') linha->pop_back();
  return linha;
}

}  // namespace satctl
