// What satrede asks of the operating system, one implementation per
// platform (plataforma/<platform>/, picked by CMake): the worker processes
// and their channel, the state file's durable replacement, the code-page
// conversion, the worker's port name, the stop signals.
#pragma once

#include <boost/asio/generic/stream_protocol.hpp>
#include <boost/asio/io_context.hpp>
#include <cstddef>
#include <string>
#include <string_view>

namespace satrede {

// A worker process: this program again with --trabalhador, its channel to
// the front end connected. False with the reason.
struct ProcessoTrabalhador {
  long id = -1;
};
bool IniciaTrabalhador(boost::asio::io_context& io,
                       boost::asio::generic::stream_protocol::socket* canal,
                       ProcessoTrabalhador* processo, std::string* erro);
// Waits for a worker whose channel closed to end.
void EsperaTrabalhador(ProcessoTrabalhador* processo);

// The worker's end of the channel, in the worker. A blocking read of what
// is there, up to n bytes (0 at the end of the channel, -1 on an error);
// a blocking write of exactly n bytes (false at the end or an error).
int CanalDoTrabalhador();
long LeCanalDisponivel(int canal, char* destino, size_t n);
bool EscreveCanalBloqueando(int canal, const char* origem, size_t n);

// Replaces a file whole with `texto`, durably (a crash leaves the old file
// or the new one, never a mix), readable by its owner only.
bool SubstituiArquivo(const std::string& caminho, std::string_view texto,
                      std::string* erro);
// Makes the state directory (its owner only) if missing.
void PreparaDiretorioEstado(const std::string& caminho);

// Whether the code page (an iconv-style name such as WINDOWS-1252) is
// known; `texto` from it to UTF-8, an undefined byte becoming U+FFFD.
bool PaginaConhecida(const std::string& pagina);
std::string ParaUtf8(std::string_view texto, const std::string& pagina);

// Names, for the library, the port the port map found by its name in the
// device directory (the library names ports COM<n>); removes what it made.
bool NomeiaPortaEncontrada(const std::string& nome, std::string* erro);
void DesfazPortaEncontrada();

// The front end: a closed client never ends the process. The worker: a
// stop signal is the front end's to handle.
void IgnoraEscritaSemLeitor();
void IgnoraSinaisDeParada();

}  // namespace satrede
