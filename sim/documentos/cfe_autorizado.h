// Turns a sale document into the CF-e the device authorises, after checking
// it by the rules of regras.h: the access key in infCFe's Id, the emission
// fields in ide, the emitter as the device was activated, every value the
// device computes (per item vProd, vItem, the apportioned subtotal discount
// or surcharge, the taxes; the totals; the change), and a signature; every
// element in the CF-e layout's order.
#pragma once

#include <cstdint>
#include <ctime>
#include <random>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sim/documentos/arvore_xml.h"
#include "sim/documentos/data_hora.h"
#include "sim/documentos/regras.h"
#include "sim/estado/memoria.h"

namespace satsim {

struct DadosEmissao {
  std::string numeroSerie;
  int codigoUf = 35;
  uint32_t numeroCFe = 1;
  std::time_t instante = 0;
  uint32_t codigoNumerico = 0;        // cNF: six digits
  std::mt19937* aleatorio = nullptr;  // source of the signature bytes
};

// The software house the device is associated with; the documents must name
// both.
struct Vinculo {
  std::string cnpjSoftwareHouse;
  std::string assinaturaAc;
};

struct CFeAutorizado {
  std::string xml;
  std::string chave;             // 44 digits
  std::string total;             // vCFe, "123.45"
  std::string cpfCnpj;           // the buyer's, or empty
  std::string timeStamp;         // AAAAMMDDHHMMSS
  std::string assinaturaQrCode;  // Base64
};

using Autorizacao = std::variant<CFeAutorizado, RecusaDocumento>;

// What the device stamps on every document it authorises: the emission's
// date and time, its access key (for the issuer's CNPJ) and its QR-code
// signature, drawn from `aleatorio`.
struct CarimboEmissao {
  DataHora quando;
  std::string chave;
  std::string assinaturaQrCode;
};
CarimboEmissao CarimbaEmissao(const DadosEmissao& dados,
                              const std::string& cnpjEmitente,
                              std::mt19937& aleatorio);

// The device's fields at the head of ide, from the access key and the
// emission date and time: cUF, cNF, mod, nserieSAT, nCFe, dEmi, hEmi, cDV.
std::vector<NoXml> CamposIde(const std::string& chave, const std::string& dEmi,
                             const std::string& hEmi);

Autorizacao AutorizaCFe(std::string_view venda, const DadosEmissao& dados,
                        const Contribuinte& emitente, const Vinculo& vinculo);

}  // namespace satsim
