// The handlers of the SAT commands, one per command; each answers in its
// command's published layout, success and failure alike. EnviarDadosVenda's
// is in venda.h.
#pragma once

#include "sim/comandos/comando.h"

namespace satsim {

// consultas.cpp
Resposta ConsultaSat(const Pedido& p, ContextoComando& c);
Resposta ConsultaStatusOperacional(const Pedido& p, ContextoComando& c);

// ativacao.cpp
Resposta AtivaSat(const Pedido& p, ContextoComando& c);
Resposta ComunicaCertificadoIcpBrasil(const Pedido& p, ContextoComando& c);
Resposta AssociaAssinatura(const Pedido& p, ContextoComando& c);
Resposta TrocaCodigoDeAtivacao(const Pedido& p, ContextoComando& c);

// bloqueio.cpp
Resposta BloqueiaSat(const Pedido& p, ContextoComando& c);
Resposta DesbloqueiaSat(const Pedido& p, ContextoComando& c);

// cancelamento.cpp
Resposta CancelaUltimaVenda(const Pedido& p, ContextoComando& c);

// teste_fim_a_fim.cpp
Resposta TestaFimAFim(const Pedido& p, ContextoComando& c);

// sessoes.cpp
Resposta ConsultaNumeroSessao(const Pedido& p, ContextoComando& c);
Resposta ConsultaUltimaSessaoFiscal(const Pedido& p, ContextoComando& c);

// manutencao.cpp
Resposta ConfiguraInterfaceDeRede(const Pedido& p, ContextoComando& c);
Resposta AtualizaSoftwareSat(const Pedido& p, ContextoComando& c);
Resposta ExtraiLogs(const Pedido& p, ContextoComando& c);

}  // namespace satsim
