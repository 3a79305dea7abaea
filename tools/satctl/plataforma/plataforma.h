// satctl's one seam to the operating system: the console and the terminal,
// the descriptors that catch the library's own lines, the ports as the
// system names them, and a few process services. One implementation is
// linked per build: plataforma/posix or plataforma/win32.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace satctl {

// --- Console ---------------------------------------------------------------

// Called first in main: a closed pipe on standard output is a failed write,
// not the end of the process (POSIX); the console set up (Windows).
void PreparaProcesso();

enum class Fluxo { entrada, saida, erro };

// True when the stream is a terminal (a Windows console).
bool EhTerminal(Fluxo fluxo);

// Writes a UTF-8 text whole on standard output or standard error, after
// what stdio holds. On a Windows console the characters are written as such
// (accents right whatever the console's code page); elsewhere the bytes go
// as they are. False when the stream did not take it all.
bool Escreve(Fluxo fluxo, std::string_view utf8);

// The same on a descriptor: the live line's.
bool EscreveDescritor(int fd, std::string_view utf8);

// The live line: what redraws `texto` over the line it is on, and what
// erases that line.
std::string RedesenhoLinha(std::string_view texto);
std::string_view ApagamentoLinha();

// While armed, an interruption (Ctrl-C, and on POSIX SIGTERM) first writes
// ApagamentoLinha() on `fd`, then takes its usual course.
void ArmaApagamentoNaInterrupcao(int fd);
void DesarmaApagamentoNaInterrupcao();

// Writes `pergunta` on standard error and reads a line from the terminal on
// standard input with the echo off. None at the end of input with nothing
// typed (Ctrl-D; Ctrl-Z then Enter on Windows). Whenever the line did not end
// with Enter, a line feed follows, so that the next message starts on a line
// of its own.
std::optional<std::string> PerguntaSemEco(const char* pergunta);

// --- Descriptors, for the library's lines on standard output ---------------

constexpr int kDescritorSaida = 1;
constexpr int kDescritorErro = 2;

bool AbreTubo(int descritores[2]);  // [0] reads, [1] writes
int DuplicaDescritor(int fd);       // -1 on failure
bool SubstituiDescritor(int origem, int destino);
long LeDescritor(int fd, char* destino, std::size_t n);  // 0 at the end
void FechaDescritor(int fd);

// --- Ports -----------------------------------------------------------------

// True where a port is also named by a device path (Linux); on Windows a
// port is COMn alone.
bool PortaPorCaminho();

// The path the library opens for the port name `nome` ("COM3", "ttyACM0"):
// in the device directory on POSIX, \\.\COM3 on Windows.
std::string CaminhoPorta(const std::string& nome);

// Why the port at `caminho` cannot be opened, in Portuguese: it does not
// exist, another program holds it, permission is denied (with what to do),
// or the system's own reason. Empty when it opens now.
std::string CausaFalhaPorta(const std::string& caminho);

// --- Process ---------------------------------------------------------------

// `caminho` made absolute against the current directory (POSIX; as it is on
// Windows, where satctl names no device by path).
std::string CaminhoAbsoluto(const std::string& caminho);

// Sets an environment variable for this process and the library.
void DefineVariavel(const char* nome, const std::string& valor);

// Releases a block that the library allocated for the host (the port map's):
// GlobalFree on Windows, free elsewhere.
void LiberaBlocoBiblioteca(char* bloco);

unsigned long IdProcesso();

// Writes `conteudo` into a new file of the temporary directory, made for
// this call alone (never an existing one), its name ending in `sufixo`. The
// file's path, or none.
std::optional<std::string> GravaArquivoResgate(std::string_view conteudo,
                                               std::string_view sufixo);

}  // namespace satctl
