// The time-outs recorded for each open port, which every read and write
// obeys.
#pragma once

#include "platform/plataforma.h"

// What a read or write of `fd` needs to know, in one look-up.
struct RegistroPorta {
  // The values PlataformaConfiguraTempos set; all zero (no time-outs) when
  // none were set since it was opened.
  TemposPorta tempos{};
  // True when MarcaSemBloqueio recorded it since it was opened.
  bool semBloqueio = false;
};
RegistroPorta RegistroDaPorta(int fd);

// Records that `fd` was opened non-blocking and stays so, which spares each
// read and write the check of its mode.
void MarcaSemBloqueio(int fd);

// Drops what was recorded for `fd`, so a later port that reuses the number
// starts without time-outs of its own.
void EsqueceTemposPorta(int fd);
