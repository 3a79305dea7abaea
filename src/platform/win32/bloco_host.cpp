// Blocks handed to the host, which releases them with GlobalFree.
#include "platform/win32/windows_porta.h"

void* PlataformaAlocaBlocoHost(std::size_t n) {
  // GPTR: fixed memory, zero-filled; the handle is the address.
  return GlobalAlloc(GPTR, n);
}
