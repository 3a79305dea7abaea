// satsim's command line.
#pragma once

#include <string>
#include <vector>

#include "sim/simulador.h"

namespace satsim {

// Largest --dispositivos.
inline constexpr int kMaisDispositivos = 64;

struct OpcoesDispositivo {
  ConfiguracaoSimulador configuracao;
  // When not empty, every request frame received is appended to this file,
  // raw, before it is answered.
  std::string arquivoQuadros;
};

struct OpcoesSatsim {
  // One at least, in the order given.
  std::vector<OpcoesDispositivo> dispositivos;
  bool ajuda = false;
  bool verboso = false;
  bool ignoraEntrada = false;
  // PEM files of the RSA key and the certificate every device signs with in
  // place of the development ones (both or neither).
  std::string arquivoChave;
  std::string arquivoCertificado;
};

// Reads the arguments after the program name. False with a message in *erro
// for an unknown option, a missing value, a value out of range, or devices
// that would share a serial number, a link or a file.
bool LeOpcoes(const std::vector<std::string>& argumentos, OpcoesSatsim* opcoes,
              std::string* erro);

std::string TextoAjuda();

}  // namespace satsim
