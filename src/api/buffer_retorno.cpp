/*
 * Defines the reply buffer, static storage that starts out zero-filled.
 */
#include "api/buffer_retorno.h"

char BufferRetorno[kTamanhoBufferRetorno];
