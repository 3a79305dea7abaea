// What satrede asks of the operating system, one implementation per
// platform (plataforma/<platform>/, picked by CMake): the worker processes
// and their channel, the state file's durable replacement, files by name,
// the code-page conversion, the worker's port name, the clock and the zone,
// the stops.
#pragma once

#include <boost/asio/generic/stream_protocol.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace satrede {

// The worker's end of its channel: a descriptor on Linux, a SOCKET (as wide
// as a pointer) on Windows.
using CanalTrabalhador = std::intptr_t;

// A worker process: this program again with --trabalhador, its channel to
// the front end connected. False with the reason.
struct ProcessoTrabalhador {
  std::intptr_t id = -1;  // the process id, or its handle
};
bool IniciaTrabalhador(boost::asio::io_context& io,
                       boost::asio::generic::stream_protocol::socket* canal,
                       ProcessoTrabalhador* processo, std::string* erro);
// Waits for a worker whose channel closed to end.
void EsperaTrabalhador(ProcessoTrabalhador* processo);

// The worker's end of the channel, in the worker (-1 when it cannot be had).
// A blocking read of what is there, up to n bytes (0 at the end of the
// channel, -1 on an error); a blocking write of exactly n bytes (false at
// the end or an error).
CanalTrabalhador CanalDoTrabalhador();
long LeCanalDisponivel(CanalTrabalhador canal, char* destino, size_t n);
bool EscreveCanalBloqueando(CanalTrabalhador canal, const char* origem,
                            size_t n);

// The command line's arguments, each in UTF-8 (on Windows the C runtime's
// are in the ANSI code page, which may not hold a path's letters), and the
// console's output taken as UTF-8.
void ArgumentosUtf8(int* argc, char*** argv);

// One line of the standard input, without its end, in UTF-8 (a console's
// typing on Windows is converted from its wide characters).
std::string LinhaDaEntrada();

// Files named in UTF-8. A whole file's bytes: false when it cannot be read,
// with `ausente` telling a missing file. A file opened for appending.
bool LeArquivoInteiro(const std::string& caminho, std::string* texto,
                      bool* ausente, std::string* erro);
std::FILE* AbreParaAcrescentar(const std::string& caminho);

// Replaces a file whole with `texto`, durably (a crash leaves the old file
// or the new one, never a mix), readable by its owner only. It is written
// beside, in a new file of a unique name: `caminho`, kSufixoTemporario and
// a suffix.
bool SubstituiArquivo(const std::string& caminho, std::string_view texto,
                      std::string* erro);
inline constexpr const char* kSufixoTemporario = ".novo";
// Removes what a crash left of such writes: the files of `diretorio` whose
// names begin with `prefixo` and hold kSufixoTemporario.
void RemoveTemporarios(const std::string& diretorio,
                       const std::string& prefixo);
// False when the file is there and cannot be removed.
bool RemoveArquivo(const std::string& caminho);

// Locks the file `caminho` (made if missing) for the rest of the process's
// life: flock on Linux, LockFileEx on Windows. Another holder is waited for
// up to `esperaMs` (`aguarda` told once, with what the file says of its
// holder: its process id); then false, with a message naming the holder.
bool TravaParaSempre(const std::string& caminho, int esperaMs,
                     const std::function<void(const std::string&)>& aguarda,
                     std::string* erro);
// Makes the state directory (its owner only) if missing, and trusts it
// only when it belongs to this user and no one else can write in it (a link
// planted there could turn a write elsewhere): false with the reason.
bool PreparaDiretorioEstado(const std::string& caminho, std::string* erro);
// Where the state lives unless configured.
std::string DiretorioEstadoPadrao();

// Whether the code page (an iconv-style name such as WINDOWS-1252) is
// known; `texto` from it to UTF-8, an undefined byte becoming U+FFFD.
bool PaginaConhecida(const std::string& pagina);
std::string ParaUtf8(std::string_view texto, const std::string& pagina);

// Names, for the library, the port the port map found by its name in the
// device directory (the library names ports COM<n>); removes what it made.
bool NomeiaPortaEncontrada(const std::string& nome, std::string* erro);
void DesfazPortaEncontrada();

// The listening socket's options: the address reused at once after a stop
// on Linux; on Windows the port held exclusively, which no other program can
// then take over.
void OpcoesDeEscuta(boost::asio::ip::tcp::acceptor* a,
                    boost::system::error_code* ec);

// The calendar clock, in milliseconds since 1970-01-01 00:00:00 UTC, and
// the local time's offset from UTC at the instant `t` (daylight saving
// included), in seconds east of Greenwich: 64-bit on every build.
std::int64_t RelogioCalendarioMs();
std::int64_t DesvioLocalS(std::int64_t t);

// The soft limit of open descriptors raised to the hard one, for the
// clients' connections (POSIX; Windows has no such limit on sockets).
void AumentaLimiteDescritores();

// The front end: a closed client never ends the process. The worker: a
// stop is the front end's to handle.
void IgnoraEscritaSemLeitor();
void IgnoraSinaisDeParada();
// The front end: `para` runs once, in `io`, when the server is told to stop
// (SIGINT or SIGTERM; on Windows Ctrl-C, Ctrl-Break or the console's
// closing). ServidorParou once the server has stopped, which a console's
// closing waits for.
void AguardaParada(boost::asio::io_context& io, std::function<void()> para);
void ServidorParou();

}  // namespace satrede
