// Blocks handed to the host, which releases them with free().
#include <cstdlib>

#include "platform/plataforma.h"

void* PlataformaAlocaBlocoHost(std::size_t n) { return std::calloc(1, n); }
