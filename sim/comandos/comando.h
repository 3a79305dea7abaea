// What every command handler works with: the request, the device's memory,
// and the reply layouts.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/comandos/textos.h"
#include "sim/dispositivo.h"
#include "sim/documentos/calendario.h"
#include "sim/documentos/cfe_autorizado.h"
#include "sim/estado/memoria.h"

namespace satsim {

struct Pedido {
  std::string sessao;  // the first field, as sent; the reply echoes it
  std::span<const uint8_t> parametros;  // everything after "<command>|"
};

struct Resposta {
  std::vector<uint8_t> linha;  // the payload that goes on the line
  std::string host;  // the text the host gets: the same but for the sale
  // A sale or cancellation that got past the activation code: the session
  // ConsultarUltimaSessaoFiscal hands out.
  bool fiscal = false;
  bool silencio = false;  // nothing goes on the line
};

struct ContextoComando {
  const ConfiguracaoDispositivo& config;
  MemoriaSat& memoria;
  std::mt19937& aleatorio;
  Instante agora;
};

// What the device stamps on a CF-e it emits now with number `numeroCFe`: its
// serial, its state, the time, and a fresh cNF drawn from its generator.
DadosEmissao NovaEmissao(ContextoComando& c, uint32_t numeroCFe);

// The software house the device is associated with, as the documents must
// name it.
Vinculo VinculoDoSat(const MemoriaSat& m);

// A reply whose text on the line is the host's.
Resposta RespostaTexto(std::string texto);

// The standard layout, "sessao|EEEEE|mensagem|0000|" (`cod` in place of
// 0000), with any further fields after the empty mensagemSEFAZ.
Resposta RespostaPadrao(const std::string& sessao, ResultadoSat resultado,
                        std::initializer_list<std::string_view> extras = {},
                        std::string_view cod = kSemCodigoSefaz);

// The first six fields of the sale and cancellation layouts,
// "sessao|EEEEE|CCCC|mensagem||", with no '|' after them.
std::string CamposFiscais(const std::string& sessao, ResultadoSat resultado,
                          std::string_view alerta = kSemCodigoSefaz);

// A sale's or cancellation's refusal: the six fiscal fields; a fiscal
// session unless the activation code stopped it.
Resposta RecusaFiscal(const std::string& sessao, ResultadoSat resultado,
                      bool fiscal = true,
                      std::string_view alerta = kSemCodigoSefaz);

// "<family>099" with its message, for parameters that cannot be read.
Resposta ParametrosInvalidos(const std::string& sessao,
                             std::string_view familia);

// The parameters as `n` fields: the first n - 1 up to each '|', the last one
// everything after them, '|' included (a document). Fewer when the text has
// fewer '|'.
std::vector<std::string> DivideParametros(std::span<const uint8_t> parametros,
                                          size_t n);

// The family's answer to a wrong activation code.
ResultadoSat CodigoInvalido(std::string_view familia);

// The refusal owed to a command of the family that needs an activated device
// and `codigo` as its activation code; none when it may go on.
std::optional<ResultadoSat> RecusaAcesso(const ContextoComando& c,
                                         std::string_view familia,
                                         std::string_view codigo);

// The same check for a command that a device not yet activated also serves,
// with no code to compare: only an activated device checks the code.
std::optional<ResultadoSat> RecusaCodigo(const ContextoComando& c,
                                         std::string_view familia,
                                         std::string_view codigo);

}  // namespace satsim
