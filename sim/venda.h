// EnviarDadosVenda as the device answers it.
//
// The parameters are the activation code, '|', a 4-byte little-endian length
// N and a zlib stream of N bytes holding the sale document. The success reply
// is six '|'-closed fields, a 4-byte little-endian length M and a zlib stream
// of M bytes holding the rest of the reply, "<Base64 of the authorised CF-e>|
// <timeStamp>|CFe<key>|<total>|<buyer CPF/CNPJ>|<QR-code signature>": a host
// that inflates it gets twelve fields. An error reply is six fields with five
// '|' and nothing after them.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "sim/cfe_autorizado.h"
#include "sim/dispositivo_estado.h"

namespace satsim {

// Largest sale document the device takes, inflated (1500 KB).
inline constexpr size_t kMaiorVenda = 1500 * 1024;

struct VendaAutorizada {
  uint32_t numeroCFe = 0;
  std::string chave;  // 44 digits
  std::string xml;    // the authorised CF-e
  std::string total;
  std::string cpfCnpj;
  std::string timeStamp;
};

struct ResultadoVenda {
  std::vector<uint8_t> resposta;
  std::optional<VendaAutorizada> autorizada;
};

struct ContextoVenda {
  std::string codigoAtivacao;
  EstadoDispositivo estado = EstadoDispositivo::ativo;
  DadosEmissao emissao;  // used only when the sale is authorised
};

ResultadoVenda ProcessaVenda(const std::string& sessao,
                             std::span<const uint8_t> parametros,
                             const ContextoVenda& contexto);

}  // namespace satsim
