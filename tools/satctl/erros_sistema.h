// The system's error numbers in Portuguese, as satctl shows them.
#pragma once

#include <string>

namespace satctl {

// The common ones translated ("arquivo ou diretório não existe" for ENOENT);
// any other as the C library words it, with its number.
std::string MensagemErroSistema(int erro);

}  // namespace satctl
