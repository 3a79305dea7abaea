// The error record and the log file name, as the host reaches them.
#include <cstring>

#include "api/log.h"
#include "api/status_erro.h"
#include "api/texto.h"
#include "api/trava_comandos.h"
#include "satqelmo.h"

extern "C" SATQELMO_EXPORT char* SATQELMO_API CodigoErro(char* destino) {
  GuardaTravaComandos trava;
  if (destino != nullptr) std::memcpy(destino, &StatusErro, sizeof StatusErro);
  return destino;
}

extern "C" SATQELMO_EXPORT void SATQELMO_API ArquivoLog(const char* nome) {
  GuardaTravaComandos trava;
  DefineNomeArquivoLog(TextoOuVazio(nome));
}
