// Windows limits sockets by memory only: nothing to raise.
#include "plataforma/plataforma.h"

namespace satrede {

void AumentaLimiteDescritores() {}

}  // namespace satrede
