// The error record and the log file name, as the host reaches them.
#include <cstring>

#include "satqelmo.h"
#include "state/log.h"
#include "state/status_erro.h"
#include "state/texto.h"
#include "state/trava_comandos.h"

extern "C" SATQELMO_EXPORT char* SATQELMO_API CodigoErro(char* destino) {
  GuardaTravaComandos trava;
  if (destino != nullptr) std::memcpy(destino, &StatusErro, sizeof StatusErro);
  return destino;
}

extern "C" SATQELMO_EXPORT void SATQELMO_API ArquivoLog(const char* nome) {
  GuardaTravaComandos trava;
  DefineNomeArquivoLog(TextoOuVazio(nome));
}
