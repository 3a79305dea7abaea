// The Windows headers as the platform files use them, and the conversion
// between PortaSerial and the HANDLE it carries.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform/plataforma.h"

static_assert(sizeof(PortaSerial) == sizeof(HANDLE));

inline HANDLE HandleDe(PortaSerial porta) {
  return reinterpret_cast<HANDLE>(porta);
}

inline PortaSerial PortaDe(HANDLE handle) {
  return reinterpret_cast<PortaSerial>(handle);
}
