// Base64ToAscii: the host's view of the last decoded document.
#include "encoding/base64.h"
#include "satqelmo.h"

// Only the address: this neither decodes nor clears.
extern "C" SATQELMO_EXPORT char* SATQELMO_API Base64ToAscii(void) {
  return reinterpret_cast<char*>(BufferDecodificado());
}
