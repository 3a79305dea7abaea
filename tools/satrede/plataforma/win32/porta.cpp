// The library on Windows names its ports COM<n>, and so does its port map:
// any other name cannot be a port here.
#include "plataforma/plataforma.h"

namespace satrede {

bool NomeiaPortaEncontrada(const std::string& nome, std::string* erro) {
  *erro = "a porta " + nome +
          " n\xc3\xa3o \xc3\xa9 COM<n>: no Windows a biblioteca s\xc3\xb3 "
          "abre portas COM";
  return false;
}

void DesfazPortaEncontrada() {}

}  // namespace satrede
