// What every command export does around its one exchange.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "link/transacao.h"

inline constexpr std::size_t kTamanhoTextoMensagem = 2097152;

// Only after a successful exchange: when the reply's second and third fields
// both fit (the code in `capacidadeCodigo` bytes), StatusErro's message
// becomes "Codigo: <second>.\n<third>".
void PosProcessamentoPadrao(std::size_t capacidadeCodigo);

// Runs one command of the common pattern without post-processing: the
// exchange with BufferRetorno as the reply, in text mode.
void ExecutaComando(const char* comando, std::int32_t sessao,
                    const char* parametros, std::int32_t limiteMs,
                    std::span<const TrechoSecreto> segredos = {});

// Logs the reply and returns the address of BufferRetorno.
char* FinalizaComando();
