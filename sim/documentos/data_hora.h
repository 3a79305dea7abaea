// Local date and time in the digit layouts a CF-e uses.
#pragma once

#include <ctime>
#include <string>

namespace satsim {

struct DataHora {
  std::string timeStamp;  // AAAAMMDDHHMMSS
  std::string data;       // AAAAMMDD
  std::string hora;       // HHMMSS
  int anoMes = 0;         // AAMM, for the access key
};

DataHora FormataDataHora(std::time_t instante);

}  // namespace satsim
