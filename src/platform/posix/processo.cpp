/*
 * Gives the calling process's id, from getpid, as an unsigned 32-bit number.
 */
#include <unistd.h>

#include "platform/plataforma.h"

std::uint32_t PlataformaIdProcesso() {
  return static_cast<std::uint32_t>(getpid());
}
