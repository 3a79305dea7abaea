// The descriptors' soft limit, raised to the hard one.
#include <sys/resource.h>

#include "plataforma/plataforma.h"

namespace satrede {

void AumentaLimiteDescritores() {
  rlimit r;
  if (getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur == r.rlim_max) return;
  r.rlim_cur = r.rlim_max;
  setrlimit(RLIMIT_NOFILE, &r);  // the soft limit stays where it was if not
}

}  // namespace satrede
