// A device tree in sysfs's layout that lists one SAT (USB 0525:a4a7,
// revision 2499) whose serial function is the tty `tty`, so that the
// library's port search and port map find the embedded simulator as they
// find a real device.
#pragma once

#include <string>

#include "diretorio_privado.h"

namespace satctl {

// Made as `raiz` inside `diretorio`. False with the reason in *erro.
bool CriaArvoreSat(DiretorioPrivado& diretorio, const std::string& raiz,
                   const std::string& tty, const std::string& numeroSerie,
                   std::string* erro);

}  // namespace satctl
