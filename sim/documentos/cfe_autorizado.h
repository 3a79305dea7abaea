// Turns a sale document into the CF-e the device authorises: the access key
// in infCFe's Id, the emission fields in ide, the total, and a signature.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "sim/documentos/data_hora.h"

namespace satsim {

struct DadosEmissao {
  std::string numeroSerie;
  int codigoUf = 35;
  uint32_t numeroCFe = 1;
  std::time_t instante = 0;
  uint32_t codigoNumerico = 0;        // cNF: six digits
  std::mt19937* aleatorio = nullptr;  // source of the signature bytes
};

struct CFeAutorizado {
  std::string xml;
  std::string chave;             // 44 digits
  std::string total;             // vCFe, "123.45"
  std::string cpfCnpj;           // the buyer's, or empty
  std::string timeStamp;         // AAAAMMDDHHMMSS
  std::string assinaturaQrCode;  // Base64
};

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
// emission date and time.
std::string CabecalhoIde(const std::string& chave, const std::string& dEmi,
                         const std::string& hEmi);

// None when the document holds no CFe element with an infCFe inside.
std::optional<CFeAutorizado> AutorizaCFe(std::string_view venda,
                                         const DadosEmissao& dados);

// Puts the device's fields at the head of ide and the QR-code signature
// after signAC (or at ide's end); makes an ide when the body has none.
void CompletaIde(std::string& corpo, const std::string& cabecalho,
                 const std::string& assinatura);

// The sale's total in cents: for each item, qCom times vUnCom rounded to the
// cent, less vDesc, plus vOutro; then less vDescSubtot, plus vAcresSubtot.
// Missing or unreadable values count as zero.
int64_t TotalVendaCentavos(std::string_view infCFe);

}  // namespace satsim
