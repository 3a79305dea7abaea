#include "state/status_erro.h"

#include <cstring>

#include "state/texto.h"

RegistroStatusErro StatusErro;

void DefineMensagemStatus(const char* mensagem) {
  std::memset(StatusErro.mensagem, 0, sizeof StatusErro.mensagem);
  if (mensagem == nullptr) return;
  // A longer message is cut so that its terminator still fits.
  std::size_t n = ComprimentoLimitado(mensagem, kTamanhoMensagemStatus - 1);
  std::memcpy(StatusErro.mensagem, mensagem, n);
}

void DefineStatus(std::int32_t codigo, const char* mensagem) {
  StatusErro.codigo = codigo;
  DefineMensagemStatus(mensagem);
}
