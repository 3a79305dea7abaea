// Puts a port in non-blocking mode for the span of one read or write, so
// that only poll waits and its deadline always holds.
#pragma once

#include <fcntl.h>

class SemBloqueio {
 public:
  explicit SemBloqueio(int fd) : fd_(fd), flags_(fcntl(fd, F_GETFL)) {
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
