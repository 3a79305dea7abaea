/*
 * Cuts a reply into views of its fields, without copying, and formats two of them into
 * StatusErro's message. The views are good only while the scanned text stays unchanged.
 */
#include "api/varredura.h"

#include <cstdio>
#include <cstring>

#include "state/status_erro.h"

int VarreCampos(const char* texto, std::span<CampoVarrido> campos) {
  const char* p = texto;
  // An empty first field counts as no reply at all, even when other fields follow.
  if (*p == '\0' || *p == '|') return 0;
  while (*p != '\0' && *p != '|') ++p;
  int contados = 0;
  for (CampoVarrido& campo : campos) {
    if (*p != '|') break;
    ++p;
    std::size_t n = std::strcspn(p, "|");
    // The capacity includes a terminator: 28 accepts 27 characters and stops at 28.
    if (n == 0 || n >= campo.capacidade) break;
    campo.valor = std::string_view(p, n);
    ++contados;
    // Leaves `p` on the closing '|' or the end, which the next round tests.
    p += n;
  }
  return contados;
}

void ComponhaMensagemStatus(std::string_view codigo,
                            std::string_view mensagem) {
  // Clears the whole field, so no tail of a longer earlier message stays behind the new one.
  std::memset(StatusErro.mensagem, 0, kTamanhoMensagemStatus);
  // Neither field can exceed the reply buffer, so both lengths fit an int.
  std::snprintf(StatusErro.mensagem, kTamanhoMensagemStatus,
                "Codigo: %.*s.\n%.*s", static_cast<int>(codigo.size()),
                codigo.data(), static_cast<int>(mensagem.size()),
                mensagem.data());
}
