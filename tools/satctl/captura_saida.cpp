/*
 * Swaps descriptor 1 for a pipe and lets a thread collect what arrives. The state hangs on salvo_:
 * it is negative when nothing is being captured. Termina undoes the swap, waits for the thread and
 * hands over the text.
 */
#include "captura_saida.h"

#include <cstdio>

#include "plataforma/plataforma.h"

namespace satctl {

CapturaSaida::CapturaSaida() {
  // Text buffered earlier must reach the real output, not the pipe.
  std::fflush(stdout);
  int tubo[2];
  if (!AbreTubo(tubo)) return;
  salvo_ = DuplicaDescritor(kDescritorSaida);
  if (salvo_ < 0 || !SubstituiDescritor(tubo[1], kDescritorSaida)) {
    if (salvo_ >= 0) FechaDescritor(salvo_);
    salvo_ = -1;
    FechaDescritor(tubo[0]);
    FechaDescritor(tubo[1]);
    return;
  }
  // Descriptor 1 is now the write end kept here; a second one would keep the reader from seeing
  // the end.
  FechaDescritor(tubo[1]);
  leitura_ = tubo[0];
  leitor_ = std::thread([this] {
    char bloco[4096];
    long n;
    while ((n = LeDescritor(leitura_, bloco, sizeof bloco)) > 0)
      texto_.append(bloco, static_cast<std::size_t>(n));
  });
}

CapturaSaida::~CapturaSaida() { Termina(); }

std::string CapturaSaida::Termina() {
  // Makes the destructor's call harmless after an explicit Termina.
  if (salvo_ < 0) return texto_;
  std::fflush(stdout);
  // Standard output back: the pipe's last writer goes, and the reader ends.
  SubstituiDescritor(salvo_, kDescritorSaida);
  FechaDescritor(salvo_);
  salvo_ = -1;
  // texto_ has no lock, so it is read only after the join.
  leitor_.join();
  FechaDescritor(leitura_);
  leitura_ = -1;
  return texto_;
}

std::string UltimaPortaNomeada(const std::string& linhas) {
  constexpr std::string_view kInicio = "Port: ";
  constexpr std::string_view kSerie = "   Serial number: ";
  std::string porta;
  std::size_t inicio = 0;
  while (inicio < linhas.size()) {
    std::size_t fim = linhas.find('\n', inicio);
    if (fim == std::string::npos) fim = linhas.size();
    const std::string_view linha(linhas.data() + inicio, fim - inicio);
    if (linha.starts_with(kInicio)) {
      const std::size_t serie = linha.find(kSerie);
      if (serie != std::string_view::npos)
        porta = linha.substr(kInicio.size(), serie - kInicio.size());
    }
    inicio = fim + 1;
  }
  return porta;
}

}  // namespace satctl
