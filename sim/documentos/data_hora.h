// Local date and time in the digit layouts a CF-e uses.
#pragma once

#include <string>

#include "sim/documentos/calendario.h"

namespace satsim {

struct DataHora {
  std::string timeStamp;  // AAAAMMDDHHMMSS
  std::string data;       // AAAAMMDD
  std::string hora;       // HHMMSS
  int anoMes = 0;         // AAMM, for the access key
};

// The local date and time of `instante` (UTC), in the system's zone.
DataHora FormataDataHora(Instante instante);

// The same of a local date and time already worked out.
DataHora FormataDataCivil(const DataCivil& t);

}  // namespace satsim
