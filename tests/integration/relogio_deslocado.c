/* Preloaded into a host process: moves the calendar clock by
 * SATQELMO_SALTO_S seconds (either way) once SATQELMO_SALTO_APOS_MS
 * milliseconds have passed since the process started, as a clock set by hand
 * or by time synchronisation would. The monotonic clock is left alone. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/time.h>
#include <time.h>

typedef int (*clock_gettime_t)(clockid_t, struct timespec*);

static clock_gettime_t Original(void) {
  static clock_gettime_t original;
  if (original == NULL)
    original = (clock_gettime_t)dlsym(RTLD_NEXT, "clock_gettime");
  return original;
}

static long long MonotonicoMs(void) {
  struct timespec t;
  Original()(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

static long long inicio;

__attribute__((constructor)) static void Inicia(void) {
  inicio = MonotonicoMs();
}

static long long Salto(void) {
  const char* s = getenv("SATQELMO_SALTO_S");
  const char* apos = getenv("SATQELMO_SALTO_APOS_MS");
  if (s == NULL || apos == NULL) return 0;
  return MonotonicoMs() - inicio >= atoll(apos) ? atoll(s) : 0;
}

int clock_gettime(clockid_t relogio, struct timespec* t) {
  int r = Original()(relogio, t);
  if (r == 0 && (relogio == CLOCK_REALTIME || relogio == CLOCK_REALTIME_COARSE))
    t->tv_sec += Salto();
  return r;
}

int gettimeofday(struct timeval* t, void* zona) {
  struct timespec agora;
  (void)zona;
  clock_gettime(CLOCK_REALTIME, &agora);
  t->tv_sec = agora.tv_sec;
  t->tv_usec = agora.tv_nsec / 1000;
  return 0;
}

time_t time(time_t* destino) {
  struct timespec agora;
  clock_gettime(CLOCK_REALTIME, &agora);
  if (destino != NULL) *destino = agora.tv_sec;
  return agora.tv_sec;
}
