// The /metrics series a chain's Prometheus alerts on, from the status
// replies and each checkout's sales and cancellations.
#pragma once

#include <sstream>
#include <string>

namespace satrede {

struct Servico;

// A label's value, escaped as the text format wants it.
std::string ValorRotulo(const std::string& t);
void MetricasDoStatus(std::ostringstream& o, const Servico& s);
void MetricasDosCaixas(std::ostringstream& o, const Servico& s);

}  // namespace satrede
