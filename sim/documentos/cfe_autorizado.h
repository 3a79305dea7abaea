// Turns a sale document into the CF-e the device authorises, after checking
// it against the input layout (leiaute_entrada.h) and then by the rules of
// regras.h: the access key in infCFe's Id, the emission fields in ide, the
// emitter as the device was activated, every value the device computes (per
// item vProd, vItem, the apportioned subtotal discount or surcharge, the
// taxes; the totals; the change), the QR code's signature and the XML-DSig
// signature; every element in the CF-e layout's order, written in UTF-8 (the
// one encoding the device takes).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sim/documentos/arvore_xml.h"
#include "sim/documentos/calendario.h"
#include "sim/documentos/data_hora.h"
#include "sim/documentos/regras.h"
#include "sim/estado/memoria.h"

namespace satsim {

struct DadosEmissao {
  std::string numeroSerie;
  int codigoUf = 35;
  uint32_t numeroCFe = 1;
  Instante instante = 0;
  uint32_t codigoNumerico = 0;  // cNF: six digits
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
// date and time and its access key (for the issuer's CNPJ).
struct CarimboEmissao {
  DataHora quando;
  std::string chave;
};
CarimboEmissao CarimbaEmissao(const DadosEmissao& dados,
                              const std::string& cnpjEmitente);

// The authorised document's signatures: the QR code's (in ide's
// assinaturaQRCODE, which must be there to be replaced, and in the result)
// and the XML-DSig one after infCFe; the root written with the prologue the
// host sent. False when the key cannot sign.
bool AssinaDocumento(const DocumentoXml& origem, NoXml infCFe,
                     std::string_view dataHora, CFeAutorizado* r);

// The refusal when the device's key cannot sign.
RecusaDocumento FalhaAssinatura();

// The device's fields at the head of ide, from the access key and the
// emission date and time: cUF, cNF, mod, nserieSAT, nCFe, dEmi, hEmi, cDV.
std::vector<NoXml> CamposIde(const std::string& chave, const std::string& dEmi,
                             const std::string& hEmi);

Autorizacao AutorizaCFe(std::string_view venda, const DadosEmissao& dados,
                        const Contribuinte& emitente, const Vinculo& vinculo);

}  // namespace satsim
