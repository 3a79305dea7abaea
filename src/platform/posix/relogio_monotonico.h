// Time on the monotonic clock, for the port's time-outs: a change of the
// calendar clock must not stretch or cut a wait.
#pragma once

#include <time.h>

#include <cstdint>

inline constexpr std::int64_t kNsPorMs = 1000000;
inline constexpr std::int64_t kSemPrazo = INT64_MAX;

// Nanoseconds since an arbitrary fixed point.
inline std::int64_t AgoraMonotonico() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The time left until `prazo`, for ppoll; never negative.
inline timespec EsperaAte(std::int64_t prazo, std::int64_t agora) {
  std::int64_t ns = prazo > agora ? prazo - agora : 0;
  return timespec{static_cast<time_t>(ns / 1000000000),
                  static_cast<long>(ns % 1000000000)};
}

// The deadline `ms` milliseconds after `inicio`; kSemPrazo when `ms` is 0
// (no time-out, as with Windows' zero totals).
inline std::int64_t PrazoDepois(std::int64_t inicio, std::uint64_t ms) {
  // About 290 years in nanoseconds stays within 64 bits; nothing waits that
  // long anyway.
  constexpr std::uint64_t kMaxMs = std::uint64_t{1} << 43;
  if (ms == 0) return kSemPrazo;
  if (ms > kMaxMs) ms = kMaxMs;
  return inicio + static_cast<std::int64_t>(ms) * kNsPorMs;
}
