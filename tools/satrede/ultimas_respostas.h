// Each checkout's last reply to a sale or a cancellation, as its client got
// it, in a file of its own beside the device's state (written beside,
// synced and renamed before the answer leaves), so that a receipt never
// rewrites the main state and outlives the device's memory of sessions.
// Beside it, the key of the checkout's last authorised sale: the one sale
// the checkout's token may cancel. Capped in bytes and in checkouts, the
// oldest going first.
#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace satrede {

struct UltimaResposta {
  int sessao = -1;
  std::string chave;  // the last authorised sale's key, until cancelled
  unsigned long long ordem = 0;  // the later written, the higher
  size_t bytes = 0;              // the file's
};

struct UltimasRespostas {
  std::string prefixo;  // "<state directory>/<device>": files are beside
  size_t maxBytes = 64u << 20;
  size_t maxCaixas = 100;
  std::map<int, UltimaResposta> caixas;  // what the files hold, but replies
  unsigned long long ordem = 0;
  size_t bytes = 0;
};

// The file of a checkout's kept reply.
std::string ArquivoUltima(const UltimasRespostas& u, int caixa);

// Reads what the file of checkout `caixa` holds (a missing one is no
// reply kept; one that cannot be read or parsed is left out, said on
// standard error: the device can still be asked).
void CarregaUltima(UltimasRespostas* u, int caixa);

// The kept reply of `caixa` when it is of `sessao`, read from its file.
bool LeUltima(const UltimasRespostas& u, int caixa, int sessao,
              std::string* retorno);

// Keeps `retorno` as the last reply of `caixa`, with `chave`, durably; then
// drops the oldest others while over a cap (a line on standard error for
// each). False with the reason when the file cannot be written.
bool GuardaUltima(UltimasRespostas* u, int caixa, int sessao,
                  const std::string& retorno, const std::string& chave,
                  std::string* erro);

// The file's contents for a reply, and back (false when malformed).
std::string TextoUltima(int sessao, unsigned long long ordem,
                        const std::string& chave, const std::string& retorno);
bool LeTextoUltima(const std::string& texto, UltimaResposta* u,
                   std::string* retorno);

}  // namespace satrede
