// The process-wide recursive lock: created once, never destroyed, so that it
// stays usable until the process ends, even during unload.
#include <pthread.h>

#include "platform/plataforma.h"

namespace {

pthread_mutex_t trava;
pthread_once_t travaCriada = PTHREAD_ONCE_INIT;

void IniciaTrava() {
  pthread_mutexattr_t atributos;
  pthread_mutexattr_init(&atributos);
  pthread_mutexattr_settype(&atributos, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&trava, &atributos);
  pthread_mutexattr_destroy(&atributos);
}

}  // namespace

void PlataformaCriaTrava() { pthread_once(&travaCriada, IniciaTrava); }

void PlataformaEntraTrava() {
  PlataformaCriaTrava();
  pthread_mutex_lock(&trava);
}

void PlataformaSaiTrava() { pthread_mutex_unlock(&trava); }
