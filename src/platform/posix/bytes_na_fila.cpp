// The count of received bytes the tty driver holds.
#include <sys/ioctl.h>

#include "platform/plataforma.h"

bool PlataformaBytesNaFila(PortaSerial porta, std::uint32_t* bytes) {
  *bytes = 0;
  const int fd = static_cast<int>(porta);
  int n = 0;
  if (fd < 0 || ioctl(fd, FIONREAD, &n) != 0 || n < 0) return false;
  *bytes = static_cast<std::uint32_t>(n);
  return true;
}
