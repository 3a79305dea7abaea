// The time-outs recorded for each open port, which every read and write
// obeys.
#pragma once

#include "platform/plataforma.h"

// The values PlataformaConfiguraTempos set for `fd`; all zero (no time-outs)
// when none were set since it was opened.
TemposPorta TemposDaPorta(int fd);

// Records that `fd` was opened non-blocking and stays so, which spares each
// read and write the check of its mode.
void MarcaSemBloqueio(int fd);

// True when MarcaSemBloqueio recorded `fd` since it was opened.
bool AbertaSemBloqueio(int fd);

// Drops what was recorded for `fd`, so a later port that reuses the number
// starts without time-outs of its own.
void EsqueceTemposPorta(int fd);
