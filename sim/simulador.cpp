/*
 * Runs one simulated device on a pseudo-terminal. A single thread polls the master, cuts what it
 * reads into frames, has the Dispositivo answer them and plays each reply out through a queue of
 * timed sends, where planned failures also take effect. Inicia builds the state, pty and links,
 * and starts that thread last; Para wakes it through an eventfd, joins it and only then releases
 * the rest. What callers may ask for during the run is copied under one mutex, with a condition
 * variable for those who wait.
 */
#include "sim/simulador.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "sim/linha/arvore_sysfs.h"
#include "sim/linha/link_pty.h"
#include "sim/linha/mostra.h"
#include "sim/linha/pty.h"
#include "sim/linha/quadro.h"
#include "sim/linha/requisicao.h"

namespace satsim {

namespace {

using Relogio = std::chrono::steady_clock;
using std::chrono::milliseconds;

// After a hang-up seen on the master (nobody holds the slave), how long the
// loop leaves the master out of its poll, so that it does not spin.
constexpr milliseconds kPausaSemPar{50};
// The hang-up waits for the library to read what was sent, within a bound.
constexpr milliseconds kAntesDeDesligar{20};
constexpr milliseconds kMaiorEsperaDesligar{1000};

// One entry of the send queue. Its wait runs from the moment it reaches the front, not from when
// it was queued.
struct Envio {
  enum class Tipo { bytes, goteja, desliga };
  Tipo tipo = Tipo::bytes;
  milliseconds espera{0};
  std::vector<uint8_t> dados;
  size_t enviados = 0;
  uint8_t byteGotejado = 0;
  // Set once quando and limite are worked out.
  bool armado = false;
  Relogio::time_point quando;
  Relogio::time_point limite;
};

// What the device's thread and the API share.
struct Compartilhado {
  ConfiguracaoSimulador config;
  Pty pty;
  int acorda = -1;
  std::thread linha;
  // Not under trava, so calls to Para must not overlap.
  bool parado = false;

  // Guards the fields from quadros to ultimoCancelamento; mudou is notified when totalQuadros or
  // desligou changes.
  mutable std::mutex trava;
  mutable std::condition_variable mudou;
  std::deque<std::vector<uint8_t>> quadros;  // the newest, bounded
  size_t bytesQuadros = 0;
  // Counts every frame ever received, also those dropped from quadros.
  size_t totalQuadros = 0;
  bool desligou = false;
  std::optional<VendaAutorizada> ultimaVenda;
  std::optional<CancelamentoAutorizado> ultimoCancelamento;

  LinkPty link;
  LinkPty linkSysfs;
  ArvoreSysfs arvore;
  std::string linkMostrado;

  // Made and its state read before the thread starts; then touched on the
  // device's thread only.
  std::unique_ptr<Dispositivo> dispositivo;

  void Registra(const std::string& linha) const {
    if (config.registro) config.registro(linha);
  }
};

// The serving loop's own state; lives on the device's thread only.
class Servidor {
 public:
  explicit Servidor(Compartilhado* s) : s_(s), dispositivo_(*s->dispositivo) {
    // A fixed seed makes the random choices repeat from run to run; 0 asks for a fresh one.
    const uint32_t semente = s->config.dispositivo.semente;
    aleatorio_.seed(semente != 0 ? semente : std::random_device{}());
  }

  void Executa() {
    Relogio::time_point pausaAte{};
    for (;;) {
      // Due sends go first, as they decide both how long poll may sleep and whether it waits for
      // room to write.
      const bool querSaida = Age();
      const auto agora = Relogio::now();
      const bool mestreAtivo = s_->pty.mestre >= 0 && agora >= pausaAte;
      int espera = -1;
      auto ate = [&](Relogio::time_point t) {
        // Rounded up, so that poll does not wake just short of the time and spin: 0.4 ms becomes
        // 1. A wait over a minute is taken in several rounds.
        const auto ms =
            std::chrono::ceil<milliseconds>(std::max(t - agora, {})).count();
        const int m = static_cast<int>(std::min<int64_t>(ms, 60'000));
        espera = espera < 0 ? m : std::min(espera, m);
      };
      // Not while a write waits for room: its time has already passed, the timeout would be 0 and
      // the loop would spin. POLLOUT wakes it instead.
      if (s_->pty.mestre >= 0 && !fila_.empty() && !querSaida)
        ate(fila_.front().quando);
      if (s_->pty.mestre >= 0 && !mestreAtivo) ate(pausaAte);

      // poll skips a negative descriptor. Asking for no events would not be enough, since POLLHUP
      // is reported unasked.
      pollfd fds[2] = {
          {s_->acorda, POLLIN, 0},
          {mestreAtivo ? s_->pty.mestre : -1,
           static_cast<short>(POLLIN | (querSaida ? POLLOUT : 0)), 0}};
      const int n = poll(fds, 2, espera);
      if (n < 0 && errno != EINTR) return;
      // Only Para writes here; what is still queued is dropped.
      if (fds[0].revents != 0) return;
      if (!mestreAtivo) continue;
      // Tested before the hang-up, so bytes the host wrote just before closing are still read.
      if (fds[1].revents & POLLIN) {
        if (!Le()) pausaAte = Relogio::now() + kPausaSemPar;
      } else if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        pausaAte = Relogio::now() + kPausaSemPar;
      }
    }
  }

 private:
  // Reads all that is there; false when the master reports a hang-up.
  bool Le() {
    uint8_t bloco[65536];
    for (;;) {
      const ssize_t k = read(s_->pty.mestre, bloco, sizeof bloco);
      if (k > 0) {
        // One read may complete several frames; all are handled before the next read.
        leitor_.Acrescenta({bloco, static_cast<size_t>(k)});
        while (auto q = leitor_.Proximo()) Atende(*q);
        continue;
      }
      if (k < 0 && errno == EINTR) continue;
      return k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }

  void Atende(const QuadroRequisicao& q) {
    {
      std::lock_guard<std::mutex> l(s_->trava);
      // Recorded before the checksum test, so damaged frames are kept and counted too.
      s_->quadros.push_back(q.bruto);
      s_->bytesQuadros += q.bruto.size();
      ++s_->totalQuadros;
      // The newest frame stays even when it alone is over the byte limit.
      while (s_->quadros.size() > 1 &&
             (s_->quadros.size() > kQuadrosGuardados ||
              s_->bytesQuadros > kBytesQuadrosGuardados)) {
        s_->bytesQuadros -= s_->quadros.front().size();
        s_->quadros.pop_front();
      }
    }
    // Before the answer: EsperaQuadros may return while UltimaVenda still gives the previous sale.
    s_->mudou.notify_all();
    // Called without the lock, so the callback may use the accessors that take it.
    if (s_->config.quadroRecebido) s_->config.quadroRecebido(q.bruto);
    if (!q.verificacaoConfere) {
      s_->Registra("<- checksum errado, ignorado: " + Mostra(q.carga));
      return;
    }
    // Numbers only frames with a good checksum, from 1: good, bad, good gives #1 and #2, while
    // totalQuadros is 3.
    const int numero = ++requisicoes_;
    s_->Registra("<- #" + std::to_string(numero) + " seq " +
                 std::to_string(q.sequencia) + ": " +
                 Mostra(MascaraSegredos(q.carga)));
    const std::vector<uint8_t> resposta = dispositivo_.Responde(q.carga);
    {
      // The API reads these copies, never the Dispositivo, which belongs to this thread.
      std::lock_guard<std::mutex> l(s_->trava);
      s_->ultimaVenda = dispositivo_.UltimaVenda();
      s_->ultimoCancelamento = dispositivo_.UltimoCancelamento();
    }
    if (!dispositivo_.ErroGravacao().empty())
      s_->Registra("!! estado não gravado: " + dispositivo_.ErroGravacao());
    // Leaves before the queue is touched, so a trickle goes on after an unanswered request.
    if (resposta.empty()) {
      s_->Registra("-> #" + std::to_string(numero) + ": sem resposta");
      return;
    }
    const ConfiguracaoFalha& falha = s_->config.falha;
    const PlanoEnvio plano =
        PlanejaEnvio(falha, numero, q.sequencia, resposta, aleatorio_);
    std::string nota;
    if (FalhaAplica(falha, numero))
      nota = " [" + std::string(NomeModoFalha(falha.modo)) + "]";
    s_->Registra("-> #" + std::to_string(numero) + nota + ": " +
                 Mostra(resposta));

    // A new request ends a trickle still running.
    std::erase_if(fila_,
                  [](const Envio& e) { return e.tipo == Envio::Tipo::goteja; });
    // Queued behind any earlier reply not yet sent, so the bytes of two replies never mix.
    for (const PassoEnvio& p : plano.passos) {
      Envio e;
      e.espera = p.espera;
      e.dados = p.bytes;
      fila_.push_back(std::move(e));
    }
    if (plano.goteja) {
      Envio e;
      e.tipo = Envio::Tipo::goteja;
      e.espera = plano.intervaloGotejamento;
      e.byteGotejado = plano.byteGotejado;
      fila_.push_back(std::move(e));
    }
    if (plano.desliga) {
      Envio e;
      e.tipo = Envio::Tipo::desliga;
      e.espera = kAntesDeDesligar;
      fila_.push_back(std::move(e));
    }
  }

  // Carries out what is due; true when a write waits for room on the line.
  bool Age() {
    while (!fila_.empty() && s_->pty.mestre >= 0) {
      Envio& e = fila_.front();
      const auto agora = Relogio::now();
      // Waits add up: steps of 100 ms and 50 ms queued together go out at about 100 ms and 150 ms.
      if (!e.armado) {
        e.armado = true;
        e.quando = agora + e.espera;
        e.limite = e.quando + kMaiorEsperaDesligar;
      }
      if (e.quando > agora) return false;
      switch (e.tipo) {
        // A write may take only part: if 120 of 300 bytes go, the next one sends the 180 from
        // offset 120.
        case Envio::Tipo::bytes: {
          const ssize_t k = write(s_->pty.mestre, e.dados.data() + e.enviados,
                                  e.dados.size() - e.enviados);
          if (k > 0) e.enviados += static_cast<size_t>(k);
          if (k < 0 && errno == EINTR) continue;
          if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
          // Any other error gives up the rest of this entry. The pop ends the life of e, so the
          // loop fetches the front again.
          if (k < 0 || e.enviados == e.dados.size()) fila_.pop_front();
          continue;
        }
        case Envio::Tipo::goteja: {
          // A byte that finds no room is simply lost.
          [[maybe_unused]] ssize_t k =
              write(s_->pty.mestre, &e.byteGotejado, 1);
          // Stays at the front and is timed from now, so a late round does not cause a burst.
          e.quando = agora + e.espera;
          return false;
        }
        case Envio::Tipo::desliga:
          // Looks again every 10 ms. With the first wait of 20 ms, the line closes at most about
          // 1020 ms after the entry is armed.
          if (BytesPendentesEscravo(s_->pty) > 0 && agora < e.limite) {
            e.quando = agora + milliseconds(10);
            return false;
          }
          FechaMestre(&s_->pty);
          // Whatever was queued behind the hang-up is dropped unsent.
          fila_.clear();
          {
            std::lock_guard<std::mutex> l(s_->trava);
            s_->desligou = true;
          }
          s_->mudou.notify_all();
          s_->Registra("-- linha desligada");
          return false;
      }
    }
    return false;
  }

  Compartilhado* s_;
  Dispositivo& dispositivo_;
  LeitorQuadros leitor_;
  std::deque<Envio> fila_;
  std::mt19937 aleatorio_;
  int requisicoes_ = 0;
};

}  // namespace

struct Simulador::Interno : Compartilhado {
  void Executa() { Servidor(this).Executa(); }
};

Simulador::Simulador(std::unique_ptr<Interno> interno)
    : interno_(std::move(interno)) {}

Simulador::~Simulador() { Para(); }

std::unique_ptr<Simulador> Simulador::Inicia(ConfiguracaoSimulador configuracao,
                                             std::string* erro) {
  auto s = std::make_unique<Interno>();
  s->config = std::move(configuracao);
  s->dispositivo = std::make_unique<Dispositivo>(s->config.dispositivo);
  // Nothing needs releasing until the pty is open, so failures up to there just return.
  if (!s->dispositivo->AbreEstado(erro)) return nullptr;
  // Lets the accessors give what the stored state holds before any request; no lock, as no other
  // thread exists yet.
  s->ultimaVenda = s->dispositivo->UltimaVenda();
  s->ultimoCancelamento = s->dispositivo->UltimoCancelamento();
  if (!AbrePty(&s->pty, erro)) return nullptr;
  s->acorda = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (s->acorda < 0) {
    if (erro) *erro = "eventfd falhou";
    FechaPty(&s->pty);
    return nullptr;
  }
  // Undoes everything from here on, whichever step failed.
  auto desiste = [&] {
    RemoveLinkPty(&s->linkSysfs);
    RemoveLinkPty(&s->link);
    RemoveArvoreSysfs(&s->arvore);
    close(s->acorda);
    FechaPty(&s->pty);
    return nullptr;
  };
  if (!s->config.link.empty() &&
      !CriaLinkPty(s->config.link, s->pty.caminhoEscravo, &s->link, erro))
    return desiste();
  if (!s->config.sysfs.empty()) {
    // The tty's link, and with it its lock, first: a tree another satsim
    // serves is refused before anything in it is touched.
    const std::string& raiz = s->config.sysfs;
    // A root of "/tmp/s" and a tty of "ttyACM0" put the link at "/tmp/s/dev/ttyACM0".
    if (!CriaDiretorioSysfs(raiz, "dev", &s->arvore, erro) ||
        !CriaLinkPty(raiz + "/dev/" + s->config.ttySysfs, s->pty.caminhoEscravo,
                     &s->linkSysfs, erro) ||
        !CriaArvoreSysfs(raiz, s->config.usbSysfs,
                         s->config.dispositivo.numeroSerie, s->config.ttySysfs,
                         &s->arvore, erro))
      return desiste();
  }
  s->linkMostrado =
      !s->config.link.empty() ? s->config.link : s->linkSysfs.caminho;
  Interno* p = s.get();
  // Started last, because the thread uses the fields set above without a lock. p stays valid after
  // the move below, which hands over the pointer and leaves the object in place.
  s->linha = std::thread([p] { p->Executa(); });
  return std::unique_ptr<Simulador>(new Simulador(std::move(s)));
}

// Not to be called from the quadroRecebido or registro callbacks during the run: the thread would
// join itself. A second call does nothing, so the destructor may follow an explicit stop.
void Simulador::Para() {
  Interno& s = *interno_;
  if (s.parado) return;
  s.parado = true;
  const uint64_t um = 1;
  [[maybe_unused]] ssize_t k = write(s.acorda, &um, sizeof um);
  // Joined before the descriptors close, since the thread may still be polling or writing to them.
  if (s.linha.joinable()) s.linha.join();
  FechaPty(&s.pty);
  close(s.acorda);
  s.acorda = -1;
  // The links go before the tree, as linkSysfs lies in its dev directory.
  RemoveLinkPty(&s.link);
  RemoveLinkPty(&s.linkSysfs);
  RemoveArvoreSysfs(&s.arvore);
}

const std::string& Simulador::CaminhoPty() const {
  return interno_->pty.caminhoEscravo;
}

const std::string& Simulador::Link() const { return interno_->linkMostrado; }

std::vector<std::vector<uint8_t>> Simulador::QuadrosRecebidos() const {
  std::lock_guard<std::mutex> l(interno_->trava);
  // A copy, oldest first, holding only the frames still kept.
  return {interno_->quadros.begin(), interno_->quadros.end()};
}

size_t Simulador::NumeroQuadrosRecebidos() const {
  std::lock_guard<std::mutex> l(interno_->trava);
  return interno_->totalQuadros;
}

// n counts from the start of the run, not from this call: with 3 frames already in, waiting for 3
// returns true at once. False when the time runs out.
bool Simulador::EsperaQuadros(size_t n,
                              std::chrono::milliseconds limite) const {
  std::unique_lock<std::mutex> l(interno_->trava);
  return interno_->mudou.wait_for(l, limite,
                                  [&] { return interno_->totalQuadros >= n; });
}

bool Simulador::Desligou() const {
  std::lock_guard<std::mutex> l(interno_->trava);
  return interno_->desligou;
}

// desligou is never cleared, so a hang-up that came before the call counts.
bool Simulador::EsperaDesligamento(std::chrono::milliseconds limite) const {
  std::unique_lock<std::mutex> l(interno_->trava);
  return interno_->mudou.wait_for(l, limite,
                                  [&] { return interno_->desligou; });
}

std::optional<VendaAutorizada> Simulador::UltimaVenda() const {
  std::lock_guard<std::mutex> l(interno_->trava);
  return interno_->ultimaVenda;
}

std::optional<CancelamentoAutorizado> Simulador::UltimoCancelamento() const {
  std::lock_guard<std::mutex> l(interno_->trava);
  return interno_->ultimoCancelamento;
}

const std::string& Simulador::NumeroSerie() const {
  return interno_->config.dispositivo.numeroSerie;
}

}  // namespace satsim
