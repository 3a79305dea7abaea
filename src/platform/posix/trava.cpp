// The process-wide recursive locks: created once, never destroyed, so that
// they stay usable until the process ends, even during unload.
#include <pthread.h>

#include "platform/plataforma.h"

namespace {

pthread_mutex_t travas[2];
pthread_once_t travasCriadas = PTHREAD_ONCE_INIT;

void IniciaTravas() {
  pthread_mutexattr_t atributos;
  pthread_mutexattr_init(&atributos);
  pthread_mutexattr_settype(&atributos, PTHREAD_MUTEX_RECURSIVE);
  for (pthread_mutex_t& t : travas) pthread_mutex_init(&t, &atributos);
  pthread_mutexattr_destroy(&atributos);
}

pthread_mutex_t& Mutex(Trava trava) {
  return travas[trava == Trava::comandos ? 1 : 0];
}

}  // namespace

void PlataformaCriaTravas() { pthread_once(&travasCriadas, IniciaTravas); }

void PlataformaEntraTrava(Trava trava) {
  PlataformaCriaTravas();
  pthread_mutex_lock(&Mutex(trava));
}

void PlataformaSaiTrava(Trava trava) { pthread_mutex_unlock(&Mutex(trava)); }
