// Writing the library's own lines to a standard stream of the host: a closed
// pipe behind it must not end the host with SIGPIPE.
#pragma once

#include <cstdio>

// Writes `texto` to `fluxo` and flushes it, with SIGPIPE blocked in this
// thread around the write; the one it raised, if any, is taken before the
// mask is restored. A failed write is ignored and leaves the stream's error
// state as it was.
void EscreveSemSigpipe(std::FILE* fluxo, const char* texto);
