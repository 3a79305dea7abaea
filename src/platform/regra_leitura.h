// The Windows read time-out rule, as every port that follows it reads it.
//
// With the read interval I, the total multiplier M and the total constant C,
// a read of n bytes returns when n bytes have come, when more than I ms pass
// after a byte without another (the interval timer starts with the first
// byte; 0 turns it off), or M * n + C ms after the start (0 turns it off),
// with whatever has come. I = MAXDWORD with M = C = 0 returns at once with
// what is there; I = M = MAXDWORD with 0 < C < MAXDWORD waits up to C ms for
// the first byte and returns as soon as one has come.
#pragma once

#include <cstdint>

#include "platform/plataforma.h"

struct RegraLeitura {
  bool soDisponivel;  // return at once with what is there
  bool bastaUm;       // return as soon as one byte has come
  bool usaIntervalo;  // the interval timer runs after each byte
  std::uint32_t intervaloMs;
  std::uint64_t totalMs;  // from the start; 0: no total limit
};

inline RegraLeitura RegraDaLeitura(const TemposPorta& t, std::uint32_t n) {
  constexpr std::uint32_t kMaxDword = 0xFFFFFFFF;
  RegraLeitura r{};
  r.intervaloMs = t.intervaloLeitura;
  r.soDisponivel = t.intervaloLeitura == kMaxDword &&
                   t.multiplicadorLeitura == 0 && t.constanteLeitura == 0;
  r.bastaUm = t.intervaloLeitura == kMaxDword &&
              t.multiplicadorLeitura == kMaxDword && t.constanteLeitura > 0 &&
              t.constanteLeitura < kMaxDword;
  r.usaIntervalo = t.intervaloLeitura > 0 && t.intervaloLeitura < kMaxDword;
  r.totalMs = r.bastaUm ? t.constanteLeitura
                        : std::uint64_t{t.multiplicadorLeitura} * n +
                              t.constanteLeitura;
  return r;
}
