// The parameter text of a command: its pieces joined by '|', with the
// secrets among them marked so that the log and the trace mask them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "link/transacao.h"

struct PecaParametro {
  std::string_view texto;
  bool secreta = false;
};

// A host text, passed through unchanged (null is empty).
PecaParametro Texto(const char* texto);
// An activation code or another secret: sent unchanged, never shown.
PecaParametro Segredo(const char* texto);

// An integer written with a printf format such as "%02d", held for the
// duration of the call that builds the parameters.
class Decimal {
 public:
  Decimal(const char* formato, std::int32_t valor);
  operator PecaParametro() const { return {texto_}; }

 private:
  char texto_[16];
};

struct TextoParametros {
  std::string texto;
  std::vector<TrechoSecreto> segredos;
};

// True when the request of `comando` with the pieces joined as its
// parameter text fits a frame; found out from the lengths alone, before
// anything is built, so that a text far too large is refused without being
// copied.
bool ParametrosCabemNoQuadro(const char* comando, std::int32_t sessao,
                             std::initializer_list<PecaParametro> pecas);

// Joins the pieces with '|'. Throws only std::bad_alloc.
TextoParametros MontaParametros(std::initializer_list<PecaParametro> pecas);
