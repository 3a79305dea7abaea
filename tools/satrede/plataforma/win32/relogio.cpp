#include "plataforma/relogio.h"

#include <windows.h>

namespace satrede {
namespace {

// A FILETIME's 100 ns ticks since 1601 as seconds since 1970.
int64_t Segundos(const FILETIME& f) {
  ULARGE_INTEGER u;
  u.LowPart = f.dwLowDateTime;
  u.HighPart = f.dwHighDateTime;
  return static_cast<int64_t>(u.QuadPart / 10000000ULL) - 11644473600LL;
}

}  // namespace

Agora AgoraDoSistema() {
  FILETIME utc, local;
  GetSystemTimeAsFileTime(&utc);
  Agora a;
  a.utc = Segundos(utc);
  a.local = FileTimeToLocalFileTime(&utc, &local) ? Segundos(local) : a.utc;
  return a;
}

}  // namespace satrede
