// Whatever a device answers, in whatever pieces, a sale and a query end with
// a reply; the scripted platform plays the device. When the sale times out,
// the query's frames of session 1 are its late answers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "roteiro_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados,
                                      std::size_t n) {
  if (n == 0) return 0;
  PreparaTroca();
  // The first byte chooses the piece size; the rest is what the device sends.
  const std::size_t pedaco = 1 + dados[0] % 64;
  const std::string bytes(reinterpret_cast<const char*>(dados) + 1, n - 1);
  std::vector<std::string> pedacos;
  for (std::size_t p = 0; p < bytes.size(); p += pedaco)
    pedacos.push_back(bytes.substr(p, pedaco));
  RoteiroAtual().respostas.push_back(pedacos);
  RoteiroAtual().respostas.push_back(pedacos);
  EnviarDadosVenda(1, "12345678", "<CFe versao=\"0.07\"><infCFe/></CFe>");
  ConsultarSAT(2);
  return 0;
}
