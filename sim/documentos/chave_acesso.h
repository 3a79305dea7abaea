// The CF-e access key: 44 digits, the last a modulo-11 check digit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace satsim {

struct ComposicaoChave {
  int codigoUf = 35;            // cUF
  int anoMes = 0;               // AAMM of the emission
  std::string cnpj;             // issuer's CNPJ; digits, taken as 14
  int modelo = 59;              // the CF-e-SAT model
  std::string numeroSerie;      // device serial; digits, taken as 9
  uint32_t numeroCFe = 0;       // nCFe, 6 digits
  uint32_t codigoNumerico = 0;  // cNF, 6 digits
};

// Check digit of 43 digits: weights 2 to 9 from the right, repeating; 11
// less the remainder of the sum by 11, and 0 when that gives 10 or 11.
int DigitoVerificadorChave(std::string_view digitos);

// The 44-digit key. Fields too long keep their rightmost digits; short ones
// are zero-filled on the left; non-digits are dropped.
std::string MontaChaveAcesso(const ComposicaoChave& c);

// 44 digits whose last one is the check digit of the others.
bool ChaveAcessoValida(std::string_view chave);

}  // namespace satsim
