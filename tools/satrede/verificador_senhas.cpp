/*
 * Checks passwords on worker threads and hands results back through the io_context, so the loop
 * does not wait for ConfereSenha. VerificaSenha answers from a cache keyed by an HMAC of user and
 * password, or queues the pair for Trabalha, whose posted handler fills the cache and calls
 * `feito`. The cache has no lock, so VerificaSenha must be called on the loop's thread.
 */
#include "verificador_senhas.h"

#include <boost/asio/post.hpp>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "plataforma/cripto.h"

namespace satrede {
namespace {

struct Tarefa {
  Apresentada a;
  Resumo chave;
  std::function<void(const Credencial&)> feito;
};

struct Verificador {
  boost::asio::io_context* io = nullptr;
  const Configuracao* cfg = nullptr;
  std::array<unsigned char, 32> segredo{};   // the cache's HMAC key
  std::map<Resumo, Credencial> verificadas;  // the loop's only
  std::mutex trava;
  std::condition_variable aviso;
  std::deque<Tarefa> fila;
  bool fim = false;
  std::vector<std::thread> fios;
};

Verificador v;

void Trabalha() {
  while (true) {
    std::unique_lock<std::mutex> l(v.trava);
    v.aviso.wait(l, [] { return v.fim || !v.fila.empty(); });
    if (v.fim) return;
    Tarefa t = std::move(v.fila.front());
    v.fila.pop_front();
    l.unlock();
    const Credencial c = ConfereSenha(*v.cfg, t.a);
    boost::asio::post(*v.io, [chave = t.chave, c, feito = std::move(t.feito)] {
      // Only accepted pairs are cached; a refused one is checked anew each time.
      if (c.admin || c.saude) v.verificadas[chave] = c;
      feito(c);
    });
  }
}

}  // namespace

// Keeps pointers to both arguments, so they must outlive the threads.
void IniciaVerificador(boost::asio::io_context& io, const Configuracao& c) {
  v.io = &io;
  v.cfg = &c;
  BytesAleatorios(v.segredo.data(), v.segredo.size());
  v.fim = false;
  for (int i = 0; i < kVerificadores; ++i) v.fios.emplace_back(Trabalha);
}

void EncerraVerificador() {
  {
    std::lock_guard<std::mutex> l(v.trava);
    v.fim = true;
    // Tasks still queued are dropped and their `feito` never runs; a check already begun ends
    // before join returns.
    v.fila.clear();
  }
  v.aviso.notify_all();
  for (auto& f : v.fios) f.join();
  v.fios.clear();
  v.verificadas.clear();
  ApagaMemoria(v.segredo.data(), v.segredo.size());
}

void VerificaSenha(Apresentada a,
                   std::function<void(const Credencial&)> feito) {
  // The user cannot hold ':', so "user:password" names one pair only.
  std::string par = a.usuario + ":" + a.segredo;
  const Resumo chave = HmacSha256(v.segredo.data(), v.segredo.size(), par);
  ApagaMemoria(par.data(), par.size());
  auto it = v.verificadas.find(chave);
  // On a hit `feito` runs before this function returns, on a miss later from the loop.
  if (it != v.verificadas.end()) return feito(it->second);
  {
    std::lock_guard<std::mutex> l(v.trava);
    v.fila.push_back(Tarefa{std::move(a), chave, std::move(feito)});
  }
  v.aviso.notify_one();
}

}  // namespace satrede
