// The last sale or cancellation this process wrote whole to the device, and
// on which port: the session ConsultarUltimaSessaoFiscal expects to find
// stored there.
#pragma once

#include <cstdint>
#include <optional>

#include "link/estado_porta.h"

struct RegistroEscritaFiscal {
  bool escrita = false;
  char porta[kTamanhoNomePorta] = {};
  std::int32_t sessao = 0;
};

extern RegistroEscritaFiscal EscritaFiscal;

// Records a request of `comando` with `sessao` whose frame went out whole on
// the port named `porta`, when it is a sale or a cancellation.
void RegistraEscritaFiscal(const char* comando, std::int32_t sessao,
                           const char* porta);

// The session of the last sale or cancellation written whole on `porta`, or
// none when this process wrote none there (or wrote its last one elsewhere).
std::optional<std::int32_t> SessaoFiscalEscrita(const char* porta);
