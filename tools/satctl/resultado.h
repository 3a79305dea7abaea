// What one command gave, ready for the output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codigos_saida.h"
#include "layouts.h"
#include "mapa_portas.h"

namespace satctl {

struct Resultado {
  std::string bruto;          // the reply (or block) as it came, Latin-1
  std::vector<Campo> campos;  // its fields by name
  bool temStatus = false;     // CodigoErro's record below is shown
  std::int32_t codigoErro = 0;
  std::string mensagemErro;  // Latin-1
  bool ehMapa = false;       // a port map: `mapa`, shown as a table
  std::vector<EntradaMapa> mapa;
  std::string saidaBiblioteca;  // the library's standard-output lines
  std::string aviso;            // a note for standard error (UTF-8), or empty
  CodigoSaida saida = kSaidaSucesso;
};

}  // namespace satctl
