/*
 * Formats each line once into the caller's area, then sends that same text to the log and the
 * trace.
 */
#include "portmap/mensagem_mapa.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/plataforma.h"
#include "state/log.h"

void RegistraMensagemMapa(AreaMensagemMapa& area, const char* formato, ...) {
  std::va_list argumentos;
  va_start(argumentos, formato);
  std::vsnprintf(area.data(), area.size(), formato, argumentos);
  va_end(argumentos);
  GravaLog(area.data());
  PlataformaRastro(area.data());
}

void RegistraMensagemComTexto(AreaMensagemMapa& area, const char* formato,
                              const char* texto) {
  const long processo = static_cast<long>(PlataformaIdProcesso());
  // A dry run with an empty text measures the fixed part: if it is 30, 97 characters of text fit.
  const int resto = std::snprintf(nullptr, 0, formato, 0, "", processo);
  // Never below 0, since printf takes a negative precision as none and would write the whole text.
  const int cabe = std::max(0, static_cast<int>(area.size()) - 1 - resto);
  const int tamanho =
      static_cast<int>(std::min<std::size_t>(std::strlen(texto), cabe));
  RegistraMensagemMapa(area, formato, tamanho, texto, processo);
}
