#include "api/varredura.h"

#include <cstdio>
#include <cstring>

#include "api/status_erro.h"

int VarreCampos(const char* texto, std::span<const CampoVarrido> campos) {
  const char* p = texto;
  if (*p == '\0' || *p == '|') return 0;
  while (*p != '\0' && *p != '|') ++p;
  int contados = 0;
  for (const CampoVarrido& campo : campos) {
    if (*p != '|') break;
    ++p;
    std::size_t n = std::strcspn(p, "|");
    if (n == 0 || n >= campo.capacidade) break;
    std::memcpy(campo.destino, p, n);
    campo.destino[n] = '\0';
    ++contados;
    p += n;
  }
  return contados;
}

void ComponhaMensagemStatus(const char* codigo, const char* mensagem) {
  std::memset(StatusErro.mensagem, 0, kTamanhoMensagemStatus);
  std::snprintf(StatusErro.mensagem, kTamanhoMensagemStatus, "Codigo: %s.\n%s",
                codigo, mensagem);
}
