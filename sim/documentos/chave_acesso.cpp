/*
 * Builds and checks access keys: each field is brought to a fixed width, the seven are joined into
 * 43 digits, and a check digit over them is appended. Building and validating share
 * DigitoVerificadorChave, so a key built here passes ChaveAcessoValida.
 */
#include "sim/documentos/chave_acesso.h"

#include <cctype>

namespace satsim {

namespace {

std::string Digitos(std::string_view texto, size_t largura) {
  std::string d;
  for (char c : texto)
    if (std::isdigit(static_cast<unsigned char>(c))) d.push_back(c);
  if (d.size() > largura) return d.substr(d.size() - largura);
  return std::string(largura - d.size(), '0') + d;
}

std::string Numero(uint64_t valor, size_t largura) {
  return Digitos(std::to_string(valor), largura);
}

}  // namespace

int DigitoVerificadorChave(std::string_view digitos) {
  int soma = 0;
  int peso = 2;
  // The index is tested before it is decremented, so it stops at zero without wrapping, and an
  // empty view skips the loop.
  for (size_t i = digitos.size(); i-- > 0;) {
    soma += (digitos[i] - '0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  // A sum of 25 leaves 3 and gives 8; remainders 1 and 0 give 10 and 11, which become 0.
  const int dv = 11 - soma % 11;
  return dv >= 10 ? 0 : dv;
}

std::string MontaChaveAcesso(const ComposicaoChave& c) {
  std::string chave =
      Numero(static_cast<uint64_t>(c.codigoUf), 2) +
      Numero(static_cast<uint64_t>(c.anoMes), 4) + Digitos(c.cnpj, 14) +
      Numero(static_cast<uint64_t>(c.modelo), 2) + Digitos(c.numeroSerie, 9) +
      Numero(c.numeroCFe, 6) + Numero(c.codigoNumerico, 6);
  chave.push_back(static_cast<char>('0' + DigitoVerificadorChave(chave)));
  return chave;
}

bool ChaveAcessoValida(std::string_view chave) {
  if (chave.size() != 44) return false;
  for (char c : chave)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return DigitoVerificadorChave(chave.substr(0, 43)) == chave[43] - '0';
}

}  // namespace satsim
