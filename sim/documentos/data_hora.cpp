#include "sim/documentos/data_hora.h"

#include <cstdio>

#include "sim/plataforma/relogio.h"

namespace satsim {

DataHora FormataDataHora(Instante instante) {
  return FormataDataCivil(DataDoInstante(instante + DesvioLocal(instante)));
}

DataHora FormataDataCivil(const DataCivil& t) {
  char data[16];
  char hora[16];
  std::snprintf(data, sizeof data, "%04d%02d%02d", t.ano % 10000, t.mes % 100,
                t.dia % 100);
  std::snprintf(hora, sizeof hora, "%02d%02d%02d", t.hora % 100, t.minuto % 100,
                t.segundo % 100);
  DataHora d;
  d.data = data;
  d.hora = hora;
  d.timeStamp = d.data + d.hora;
  d.anoMes = (t.ano % 100) * 100 + t.mes;
  return d;
}

}  // namespace satsim
