// The simulator library's options: satsim's, in one text taken from the
// SATQELMO_SIM environment variable or else from the "Opcoes" key of the
// [simulador] section of satqelmo.ini in the current directory, plus the
// library's own --porta, --fabrica and --sem-estado-arquivo.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sim/opcoes.h"

namespace satsim {

struct OpcoesBiblioteca {
  OpcoesSatsim satsim;
  // Each device's port number, COM<n>: --porta N given before any --serie
  // numbers the first device, given inside a --serie block that block's
  // device; a device without one takes the number after the previous
  // device's (the first, 3).
  std::vector<int> portas;
  // Every device starts from the factory state: its state file is replaced.
  bool fabrica = false;
  // No device has a state file: each process has devices of its own, from
  // the options alone (parallel jobs on one machine).
  bool semArquivo = false;
};

// The options text and where it came from ("SATQELMO_SIM", "satqelmo.ini"),
// or an empty text with an empty origin.
std::string TextoOpcoesBiblioteca(std::string* origem);

// The words of `texto`, split at blanks; a double-quoted part keeps its
// blanks (a path with spaces), without the quotes.
std::vector<std::string> DivideArgumentos(std::string_view texto);

// False with a message in *erro for what satsim would refuse, for a --porta
// out of range, and for the options that make no sense inside a process
// (--link, --sysfs).
bool LeOpcoesBiblioteca(std::string_view texto, OpcoesBiblioteca* opcoes,
                        std::string* erro);

// The key of satqelmo.ini's [simulador] section (`conteudo` is the file),
// or empty; the section and key names in any case.
std::string OpcoesDoIni(std::string_view conteudo);

}  // namespace satsim
