// Puts a port in non-blocking mode for the span of one read or write, so
// that only poll waits and its deadline always holds. A port known to be
// non-blocking already (the library opens its ports so) is left alone,
// without a system call.
#pragma once

#include <fcntl.h>

class SemBloqueio {
 public:
  SemBloqueio(int fd, bool jaSemBloqueio)
      : fd_(fd), flags_(jaSemBloqueio ? O_NONBLOCK : fcntl(fd, F_GETFL)) {
    if (flags_ >= 0 && !(flags_ & O_NONBLOCK))
      fcntl(fd_, F_SETFL, flags_ | O_NONBLOCK);
  }
  ~SemBloqueio() {
    if (flags_ >= 0 && !(flags_ & O_NONBLOCK)) fcntl(fd_, F_SETFL, flags_);
  }
  SemBloqueio(const SemBloqueio&) = delete;
  SemBloqueio& operator=(const SemBloqueio&) = delete;

 private:
  int fd_;
  int flags_;
};
