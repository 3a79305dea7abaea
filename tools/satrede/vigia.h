// A client watched while its command waits: what it sends meanwhile (a
// pipelined request) is kept for the next read, and the end of its stream
// or an error means it has gone, which lets a retry join the command.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <cstddef>

namespace satrede::web {

enum class Vigia {
  segue,  // still there: watch again
  foi,    // the end of its stream, or an error
  para,   // sent more than may be kept, or bytes only its stream may read
};

// One look at a client's socket once readable: a peek, then what is there
// moved into `guardados` when `consome` (a plain socket; a TLS stream's
// bytes are its own layer's to read), up to `limite` bytes in all.
inline Vigia OlhaCliente(boost::asio::ip::tcp::socket& so,
                         boost::beast::flat_buffer& guardados, size_t limite,
                         bool consome) {
  namespace asio = boost::asio;
  boost::system::error_code ec;
  char c;
  const size_t n =
      so.receive(asio::buffer(&c, 1), asio::socket_base::message_peek, ec);
  if (ec == asio::error::would_block || ec == asio::error::try_again)
    return Vigia::segue;
  if (ec || n == 0) return Vigia::foi;
  if (!consome) return Vigia::para;
  const size_t disponiveis = so.available(ec);
  if (ec) return Vigia::foi;
  if (guardados.size() + disponiveis > limite) return Vigia::para;
  const size_t lidos = so.read_some(guardados.prepare(disponiveis), ec);
  if (ec) return Vigia::foi;
  guardados.commit(lidos);
  return Vigia::segue;
}

}  // namespace satrede::web
