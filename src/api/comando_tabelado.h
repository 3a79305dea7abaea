// Runs one command of the table: parameters, exchange, post-processing, log.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "api/parametros.h"
#include "api/tabela_comandos.h"

// Returns the address of BufferRetorno. Never throws: a parameter text that
// cannot be allocated is a refusal (code 1), sent nowhere.
char* ExecutaComandoTabelado(const DescritorComando& comando,
                             std::int32_t sessao,
                             std::initializer_list<PecaParametro> pecas);
