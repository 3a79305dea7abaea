/*
 * Breaks an instant into local time and writes it as fixed-width digits.
 */
#include "sim/documentos/data_hora.h"

#include <cstdio>

namespace satsim {

DataHora FormataDataHora(std::time_t instante) {
  std::tm t{};
  localtime_r(&instante, &t);
  char data[16];
  char hora[16];
  std::snprintf(data, sizeof data, "%04d%02d%02d", (t.tm_year + 1900) % 10000,
                (t.tm_mon + 1) % 100, t.tm_mday % 100);
  std::snprintf(hora, sizeof hora, "%02d%02d%02d", t.tm_hour % 100,
                t.tm_min % 100, t.tm_sec % 100);
  DataHora d;
  d.data = data;
  d.hora = hora;
  d.timeStamp = d.data + d.hora;
  // tm_year counts from 1900 and tm_mon from 0, so March 2025 gives 25 * 100 + 2 + 1 = 2503.
  d.anoMes = (t.tm_year % 100) * 100 + t.tm_mon + 1;
  return d;
}

}  // namespace satsim
