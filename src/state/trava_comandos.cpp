/*
 * The process-wide count that GuardaTravaComandos raises and lowers under the lock.
 */
#include "state/trava_comandos.h"

std::atomic<int> ChamadasEmCurso{0};
