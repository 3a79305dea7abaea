// The link state: which port, whether it is open, and the frame sequence.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/plataforma.h"

inline constexpr std::size_t kTamanhoNomePorta = 10;
// Room for the longest path of any platform; each uses what its
// PlataformaTamanhoCaminhoPorta gives.
inline constexpr std::size_t kTamanhoCaminhoDispositivo =
    kTamanhoMaximoCaminhoPorta;

struct RegistroEstadoPorta {
  char NomePorta[kTamanhoNomePorta];
  std::uint8_t SequenciaQuadro;
  char CaminhoDispositivo[kTamanhoCaminhoDispositivo];
  PortaSerial HandlePorta = kSemPorta;
  std::int32_t PortaAberta;
  // Set when the host asked for a port whose name does not fit NomePorta:
  // no port is named then, and opens fail until a valid name is set, so that
  // the library never talks to a device other than the one asked for.
  bool NomeInvalido;
};

extern RegistroEstadoPorta EstadoPorta;

// Names the port for the next open; false (and no port named) when the name
// does not fit.
bool DefineNomePorta(const char* nome);

// Opens and configures the named port, searching for a SAT when none is
// named. Returns 1 when the port is open on return, 0 otherwise; records the
// outcome in StatusErro.
std::int32_t AbrePortaSerial();

// Closes the port if held. True when a held port was closed.
bool FechaPorta();
