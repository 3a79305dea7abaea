// The core's working memory: the C heap, whose calloc leaves untouched pages
// unmapped until they are written.
#include <cstdlib>

#include "platform/plataforma.h"

void* PlataformaAlocaZerado(std::size_t n) { return std::calloc(n, 1); }

void PlataformaLiberaBloco(void* bloco) { std::free(bloco); }
