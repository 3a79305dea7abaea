// The drain's read: what the driver already holds, without waiting.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/plataforma.h"
#include "platform/posix/tempos_porta.h"

bool PlataformaLeDisponivel(PortaSerial porta, void* destino, std::uint32_t n,
                            std::uint32_t* lidos) {
  *lidos = 0;
  const int fd = static_cast<int>(porta);
  if (fd < 0 || destino == nullptr) return false;
  // The library opens its ports non-blocking; any other is switched for
  // this read and back.
  const bool jaSemBloqueio = RegistroDaPorta(fd).semBloqueio;
  const int flags = jaSemBloqueio ? O_NONBLOCK : fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  const bool troca = !(flags & O_NONBLOCK);
  if (troca && fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return false;

  auto* p = static_cast<unsigned char*>(destino);
  while (*lidos < n) {
    const ssize_t k = read(fd, p + *lidos, n - *lidos);
    if (k > 0) {
      *lidos += static_cast<std::uint32_t>(k);
      continue;
    }
    if (k < 0 && errno == EINTR) continue;
    // Nothing more now (0 on a tty with VMIN 0, EAGAIN), a hang-up, or a
    // failed read, which counts as nothing read.
    break;
  }
  return !troca || fcntl(fd, F_SETFL, flags) == 0;
}
