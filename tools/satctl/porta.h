// --porta: which port the library opens. AbreSerialSAT names only COM<n>
// (the file COM<n> in the device directory), so a device by any other name
// is reached through a link COM1 -> that device in satctl's private
// directory, with SATQELMO_DEV_DIR pointing there.
#pragma once

#include <optional>
#include <string>

#include "diretorio_privado.h"

namespace satctl {

struct Porta {
  enum class Tipo { automatica, numero, dispositivo };
  Tipo tipo = Tipo::automatica;
  int numero = 0;       // Tipo::numero: COM<numero>
  std::string caminho;  // Tipo::dispositivo: the device's absolute path
};

// None: the automatic search. "3" or "COM3": COM3, as the library names it.
// A path (holding '/'): that device. Another name ("ttyACM0"): that name in
// `diretorioDispositivos`. False with a message in *erro.
bool LePorta(const std::optional<std::string>& texto,
             const std::string& diretorioDispositivos, Porta* porta,
             std::string* erro);

// The device directory the library opens ports in: SATQELMO_DEV_DIR, or
// /dev; absolute.
std::string DiretorioDispositivos();

// Names the port for the library's next open. A device gets its link in
// `diretorio` (which the caller makes only for Tipo::dispositivo). False
// with the reason in *erro.
bool NomeiaPorta(const Porta& porta, DiretorioPrivado* diretorio,
                 std::string* erro);

// Why the library could not open the port, in Portuguese: the port tried
// (its name and path, or the path given) and the cause. `portaAchada` is the
// port the automatic search named (empty when it found none).
std::string DescreveFalhaAbertura(const Porta& porta,
                                  const std::string& portaAchada);

}  // namespace satctl
