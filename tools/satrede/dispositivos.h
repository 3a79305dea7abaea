// The devices as the front end sees them: each one's worker process, its
// queue (one command at a time, the checkouts in turn, each command with a
// bound on its wait), its health and its share of the metrics.
#pragma once

#include <boost/asio.hpp>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "atividade.h"
#include "canal.h"
#include "configuracao.h"
#include "fila_rodizio.h"
#include "funcoes.h"
#include "plataforma/plataforma.h"
#include "status_sat.h"

namespace satrede {

using Relogio = std::chrono::steady_clock;

// The outcome of one queued command: its worker's answer, or none when
// it waited past its bound (nothing of it reached the device) or the worker
// stopped under it.
struct Conclusao {
  const Mensagem* resposta = nullptr;
  bool expirou = false;
  long long esperaUs = 0;
};

struct Pedido {
  const Funcao* funcao = nullptr;
  Mensagem mensagem;
  int caixa = -1;
  Relogio::time_point chegada;
  std::unique_ptr<boost::asio::steady_timer> prazo;
  bool enviado = false;
  std::function<void(const Conclusao&)> conclui;
  // The worker said it goes to the device, under `sessao`: from then on
  // its outcome is the device's to tell.
  bool iniciado = false;
  std::string sessao;
  // Clients still waiting for it (a retry joined to it adds one); those
  // joined, answered with it.
  int presentes = 1;
  std::vector<std::function<void(const Conclusao&)>> juntos;
  bool concluido = false;
};

struct Histograma {
  std::vector<unsigned long long> contagens =
      std::vector<unsigned long long>(std::size(kFaixas), 0);
  unsigned long long total = 0;
  double soma = 0;
  void Soma(double segundos);
};

struct Dispositivo {
  ConfiguracaoDispositivo cfg;
  ProcessoTrabalhador processo;
  std::unique_ptr<boost::asio::generic::stream_protocol::socket> canal;
  FilaRodizio<std::shared_ptr<Pedido>> fila;  // by checkout, in turn
  // Handed to the worker, in order: it runs them one at a time, and the
  // next one waits in its socket so that the device never idles between
  // two. At most kJanela.
  std::deque<std::shared_ptr<Pedido>> emCurso;
  std::deque<std::string> saida;  // messages to write, one at a time
  bool escrevendo = false;
  unsigned long long proximoId = 1;
  std::unique_ptr<boost::asio::steady_timer> ocioso;
  std::string entrada;  // read from the worker, `usados` bytes of it
  size_t usados = 0;
  // Started commands of a worker that stopped under them, until the device
  // tells their outcome; the command that asks it, when queued or due.
  std::deque<std::shared_ptr<Pedido>> aResolver;
  std::unique_ptr<boost::asio::steady_timer> resolucao;
  bool resolucaoPendente = false;

  // Health.
  bool ativo = false;
  std::string serie;
  std::string ultimaHora, ultimoCodigo;
  std::optional<StatusDispositivo> status;
  size_t Ocupacao() const { return fila.Tamanho() + emCurso.size(); }

  // Metrics: commands by function and result code.
  std::map<std::pair<std::string, std::string>, unsigned long long> comandos;
  Histograma duracao, espera;
  Atividade atividade;  // per checkout, the last hour, up since when
};

inline constexpr size_t kJanela = 2;
inline constexpr size_t kLeituraCanal = 64 * 1024;

struct Servico {
  boost::asio::io_context io;
  Configuracao cfg;
  std::vector<std::unique_ptr<Dispositivo>> dispositivos;
  FILE* registro = stderr;
  bool descargaPendente = false;  // the command log's flush is posted
  bool parando = false;           // a stop signal came: nothing new is queued
  // Clients' connections open; called as one closes (the cap may have held
  // the accepting back).
  size_t conexoes = 0;
  std::function<void()> vagaLiberada;
};

// Starts each device's worker (the port map has run before). False with
// the reason when one cannot start.
bool IniciaTrabalhadores(Servico* s, std::string* erro);
// Queues a command; `p->conclui` runs on the event loop when it ends. A
// sale or cancellation identical to one in flight whose clients have all
// gone joins it instead: the command the client then waits for.
std::shared_ptr<Pedido> Enfileira(Servico* s, Dispositivo* d,
                                  std::shared_ptr<Pedido> p);
// Ends a command: its client's answer, and its joined retries'.
void Conclui(Pedido* p, const Conclusao& c);
// The longest a command can hold the device.
std::chrono::milliseconds PiorDuracao(const Funcao& f);
void EncerraTrabalhadores(Servico* s);
// Refuses every command still waiting (nothing of them reached the device).
void RecusaFila(Dispositivo* d);

std::string HoraIso();

}  // namespace satrede
