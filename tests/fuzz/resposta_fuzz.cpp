// Any reply a device gives reaches the host through each command's
// post-processing without reading or writing past a buffer: the first byte
// chooses the command, the rest is the reply text in one data frame.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "roteiro_fuzz.h"
#include "state/status_erro.h"

namespace {

std::string QuadroDados(const std::string& payload) {
  std::string q("\x01\x00\x00\x00\x00\x00\x00\x00\x00", 9);
  const auto d = static_cast<std::uint32_t>(payload.size());
  for (int i = 0; i < 4; ++i) q += static_cast<char>(d >> 8 * i);
  q += payload;
  std::uint8_t soma = 0;
  for (std::size_t i = 1; i < q.size(); ++i) soma += q[i];
  return q + static_cast<char>(soma);
}

void Chama(unsigned comando) {
  switch (comando % 7) {
    case 0:
      BloquearSAT(1, "c");  // the standard post-processing
      break;
    case 1:
      CancelarUltimaVenda(1, "c", "CFe1", "<CFeCanc/>");
      break;
    case 2:
      ExtrairLogs(1, "c");
      break;
    case 3:
      EnviarDadosVenda(1, "c", "<CFe versao=\"0.07\"/>");
      break;
    case 4:
      ConsultarUltimaSessaoFiscal(1, "c");
      break;
    case 5:
      ConsultarSAT(1);
      break;
    default:
      AtivarSAT(1, 1, "c", "x", 35);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados,
                                      std::size_t n) {
  if (n == 0) return 0;
  PreparaTroca();
  const std::string resposta(reinterpret_cast<const char*>(dados) + 1, n - 1);
  RoteiroAtual().respostas.push_back({QuadroDados(resposta)});
  Chama(dados[0]);
  // The record the host reads stays a terminated text.
  if (std::memchr(StatusErro.mensagem, '\0', kTamanhoMensagemStatus) == nullptr)
    __builtin_trap();
  return 0;
}
