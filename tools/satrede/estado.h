// What a device's worker keeps across restarts, in one JSON file replaced
// whole (written beside, synced, renamed): the session counter's reserved
// mark, written before any number under it goes out; each checkout's last
// fiscal session and the one in doubt, written before and after each sale;
// who drew each recent session; the activation code and a pending one.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <utility>

namespace satrede {

struct FiscalCaixa {
  int ultima = -1;  // last sale or cancellation the device answered
  int duvida = -1;  // sent, answer not known yet
};

struct EstadoTrabalhador {
  // The highest session reserved: every number drawn so far is at or
  // under it (1 to 999999, then round again).
  int ultimaSessao = 0;
  std::map<int, FiscalCaixa> caixas;
  std::deque<std::pair<int, int>> donos;  // session, checkout; recent last
  std::string codigo;                     // set by a change of activation code
  std::string pendente;  // a new code sent, its answer not known yet
};

// Number of recent sessions whose checkout is remembered.
inline constexpr size_t kDonosLembrados = 2000;

// Reads the file; a missing file gives the initial state. False (with the
// reason) for a file that cannot be read or parsed: the worker does not
// start on a state it cannot trust, since it could repeat sessions.
bool CarregaEstado(const std::string& caminho, EstadoTrabalhador* e,
                   std::string* erro);
bool GravaEstado(const std::string& caminho, const EstadoTrabalhador& e,
                 std::string* erro);

// The next session after `ultima`: never 0, six digits, so the last 100
// numbers (and the last 999998) never come back.
int SessaoSeguinte(int ultima);
// `n` sessions after `ultima`, round the same cycle.
int SessaoAdiante(int ultima, int n);
// How many sessions can be drawn after `ultima` up to `marca`, round the
// same cycle (0 when `ultima` is the mark).
int SessoesAte(int ultima, int marca);
// Sessions reserved at a time: one write of the state covers them.
inline constexpr int kBlocoSessoes = 1000;

// The checkout that drew `sessao`, or -1.
int DonoSessao(const EstadoTrabalhador& e, int sessao);
void RegistraDono(EstadoTrabalhador* e, int sessao, int caixa);

}  // namespace satrede
