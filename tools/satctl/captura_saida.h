// What the library writes on standard output ("Port: ...   Serial number:
// ..."), caught while a command runs, so that standard output carries only
// satctl's own output (--json and --bruto stay whole) and satctl can read
// which port the library found or probed.
#pragma once

#include <string>
#include <thread>

namespace satctl {

class CapturaSaida {
 public:
  CapturaSaida();  // from here on, standard output goes into the capture
  ~CapturaSaida();
  CapturaSaida(const CapturaSaida&) = delete;
  CapturaSaida& operator=(const CapturaSaida&) = delete;

  // Puts standard output back and returns what was caught. Without a pipe
  // (none could be made) the lines went to standard output, and this is
  // empty.
  std::string Termina();

 private:
  int salvo_ = -1;
  int leitura_ = -1;
  std::string texto_;
  std::thread leitor_;
};

// The port of the last "Port: <port>   Serial number: ..." line; empty
// without one.
std::string UltimaPortaNomeada(const std::string& linhas);

}  // namespace satctl
