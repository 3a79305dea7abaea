// The front end's part in never doubling or losing a sale: a started sale
// or cancellation whose worker stopped under it is settled through the
// device by the next worker, its client answered with the device's word
// (or, past its wait, with the library's time-out reply); a retry of a
// command whose clients have gone joins it.
#pragma once

#include <memory>
#include <string>

#include "dispositivos.h"

namespace satrede {

// How often the doubts are asked again while the device cannot tell.
inline constexpr std::chrono::seconds kIntervaloResolucao{1};

// `p` started and its worker stopped: its clients wait for the device's
// word, up to `espera_duvida_ms`, then get the library's time-out reply
// under the command's own session; the server goes on asking.
void EsperaResolucao(Servico* s, Dispositivo* d, std::shared_ptr<Pedido> p);
// Asks the worker, `depois` from now, to settle every doubt it knows and
// those waiting here: once, however often asked meanwhile.
void PedeResolucao(Servico* s, Dispositivo* d, Relogio::duration depois);

// An earlier sale or cancellation of the same checkout with the same
// fields, still in flight (queued, at the worker or being settled), whose
// clients have all gone; or none.
std::shared_ptr<Pedido> PedidoRepetido(const Dispositivo& d, const Pedido& p);
// Whether two commands' messages hold the same function and fields.
bool MesmosCampos(const Mensagem& a, const Mensagem& b);

// The library's reply to a command whose answer never came.
std::string RespostaTempoEsgotado(const std::string& sessao);

}  // namespace satrede
