// The console's stops: Ctrl-C, Ctrl-Break and the console's closing (or the
// session's end) stop the front end as SIGINT and SIGTERM do on Linux; the
// worker takes none of them, the front end stops it. The listening port is
// held exclusively (Windows' SO_REUSEADDR would let another program bind it
// too).
#include <winsock2.h>
// After winsock2.h.
#include <windows.h>

#include <boost/asio/post.hpp>
#include <mutex>

#include "plataforma/plataforma.h"

namespace satrede {
namespace {

std::mutex trava;
boost::asio::io_context* servidor = nullptr;
std::function<void()> aoParar;
HANDLE parou = nullptr;  // set once the server has stopped

BOOL WINAPI Parada(DWORD evento) {
  {
    std::lock_guard<std::mutex> g(trava);
    if (servidor != nullptr && aoParar) {
      boost::asio::post(*servidor, std::move(aoParar));
      aoParar = nullptr;
    }
  }
  // The process ends once this returns from a console's closing: the
  // commands under way get the little time Windows gives.
  if (evento == CTRL_CLOSE_EVENT || evento == CTRL_LOGOFF_EVENT ||
      evento == CTRL_SHUTDOWN_EVENT)
    WaitForSingleObject(parou, 4500);
  return TRUE;
}

BOOL WINAPI Ignora(DWORD) { return TRUE; }

}  // namespace

void IgnoraEscritaSemLeitor() {}

void IgnoraSinaisDeParada() { SetConsoleCtrlHandler(Ignora, TRUE); }

void AguardaParada(boost::asio::io_context& io, std::function<void()> para) {
  std::lock_guard<std::mutex> g(trava);
  if (parou == nullptr) parou = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  servidor = &io;
  aoParar = std::move(para);
  SetConsoleCtrlHandler(Parada, TRUE);
}

void ServidorParou() {
  std::lock_guard<std::mutex> g(trava);
  servidor = nullptr;
  aoParar = nullptr;
  if (parou != nullptr) SetEvent(parou);
}

void OpcoesDeEscuta(boost::asio::ip::tcp::acceptor* a,
                    boost::system::error_code* ec) {
  BOOL sim = TRUE;
  if (setsockopt(a->native_handle(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                 reinterpret_cast<const char*>(&sim), sizeof sim) != 0)
    *ec = boost::system::error_code(WSAGetLastError(),
                                    boost::system::system_category());
}

}  // namespace satrede
