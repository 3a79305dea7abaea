// Workers as fork and exec of /proc/self/exe, the channel a socket pair
// whose worker end is its descriptor 3.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/signal_set.hpp>
#include <cerrno>
#include <cstring>
#include <memory>

#include "plataforma/plataforma.h"

namespace satrede {

bool IniciaTrabalhador(boost::asio::io_context& io,
                       boost::asio::generic::stream_protocol::socket* canal,
                       ProcessoTrabalhador* processo, std::string* erro) {
  int par[2];
  // Close-on-exec on both ends keeps them out of any other program this process starts; the child
  // undoes it for its own end.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, par) != 0) {
    *erro = std::strerror(errno);
    return false;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    *erro = std::strerror(errno);
    close(par[0]);
    close(par[1]);
    return false;
  }
  if (pid == 0) {
    // dup2 of a descriptor onto itself does nothing and would leave close-on-exec set, so an end
    // already at 3 has the flag cleared by hand. Otherwise the copy at 3 comes without the flag.
    if (par[1] == 3)
      fcntl(3, F_SETFD, 0);
    else
      dup2(par[1], 3);
    // Drops every other descriptor inherited through fork, the front end's sockets and par's
    // originals above 3 included.
    close_range(4, ~0u, 0);
    char nome[] = "satrede", opcao[] = "--trabalhador";
    char* argv[] = {nome, opcao, nullptr};
    execv("/proc/self/exe", argv);
    // _exit skips the exit handlers and buffered output copied from the parent. The parent has no
    // other word of a failed exec than the channel closing.
    _exit(127);
  }
  // While this copy stayed open, the worker's death would not show as the end of the channel.
  close(par[1]);
  boost::system::error_code ec;
  *canal = boost::asio::generic::stream_protocol::socket(io);
  canal->assign(boost::asio::generic::stream_protocol(AF_UNIX, 0), par[0], ec);
  // The socket did not take par[0], so it is closed here, and the worker is killed and reaped to
  // leave no zombie.
  if (ec) {
    *erro = ec.message();
    close(par[0]);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return false;
  }
  processo->id = pid;
  return true;
}

void EsperaTrabalhador(ProcessoTrabalhador* processo) {
  if (processo->id > 0) waitpid(static_cast<pid_t>(processo->id), nullptr, 0);
  processo->id = -1;
}

CanalTrabalhador CanalDoTrabalhador() { return 3; }

long LeCanalDisponivel(CanalTrabalhador canal, char* destino, size_t n) {
  for (;;) {
    const ssize_t lidos = read(static_cast<int>(canal), destino, n);
    if (lidos >= 0 || errno != EINTR) return static_cast<long>(lidos);
  }
}

bool EscreveCanalBloqueando(CanalTrabalhador canal, const char* origem,
                            size_t n) {
  while (n > 0) {
    const ssize_t feitos =
        send(static_cast<int>(canal), origem, n, MSG_NOSIGNAL);
    // A signal may interrupt send before it takes a byte, so it is tried again; a closed peer
    // gives an error, not SIGPIPE, thanks to MSG_NOSIGNAL.
    if (feitos < 0 && errno == EINTR) continue;
    if (feitos <= 0) return false;
    origem += feitos;
    n -= static_cast<size_t>(feitos);
  }
  return true;
}

void IgnoraEscritaSemLeitor() { signal(SIGPIPE, SIG_IGN); }

// Ctrl-C at a terminal reaches the whole foreground process group, workers included.
void IgnoraSinaisDeParada() {
  signal(SIGTERM, SIG_IGN);
  signal(SIGINT, SIG_IGN);
}

void ArgumentosUtf8(int*, char***) {}

namespace {
// Held while the server runs: it belongs to the server's io_context.
std::unique_ptr<boost::asio::signal_set> sinais;
}  // namespace

void AguardaParada(boost::asio::io_context& io, std::function<void()> para) {
  sinais = std::make_unique<boost::asio::signal_set>(io, SIGINT, SIGTERM);
  sinais->async_wait(
      [para = std::move(para)](const boost::system::error_code& ec, int) {
        // Destroying the set cancels the wait, which calls this with an error, and para must not
        // run then.
        if (!ec) para();
      });
}

// Must come before the io_context is destroyed, since the static set would otherwise outlive it.
void ServidorParou() { sinais.reset(); }

void OpcoesDeEscuta(boost::asio::ip::tcp::acceptor* a,
                    boost::system::error_code* ec) {
  a->set_option(boost::asio::socket_base::reuse_address(true), *ec);
}

}  // namespace satrede
