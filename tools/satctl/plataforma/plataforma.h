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

// The reply's bytes exactly as they came (--bruto): unchanged, with no
// conversion of code page or line ends; on a Windows console, which takes
// characters, as the Latin-1 characters they stand for.
bool EscreveBytes(Fluxo fluxo, std::string_view bytes);

// --codificacao: the encoding of redirected output on Windows, "utf-8" (the
// default), "1252" or "oem" (the console's code page, for `type`). False
// where the platform has no such choice (POSIX writes UTF-8).
bool DefineCodificacaoSaida(std::string_view nome);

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

// --- Help --------------------------------------------------------------------

// The parts of the help that differ between the platforms, in Portuguese
// (UTF-8), each whole lines: the --porta and --codigo options, the
// platform's own options and sections, the note on the output's code page,
// the variables and the examples.
struct TextosAjuda {
  std::string_view opcaoPorta;
  std::string_view opcaoCodigo;
  std::string_view opcoesProprias;
  std::string_view secaoPropria;
  std::string_view codificacao;
  std::string_view variaveis;
  std::string_view exemplos;
};
const TextosAjuda& AjudaPlataforma();

// --- The library loaded ------------------------------------------------------

struct BibliotecaCarregada {
  std::string caminho;    // the file loaded, UTF-8
  std::string versao;     // empty when the file does not say
  std::string descricao;  // the DLL's FileDescription (Windows), or empty
};

// The library this process loaded, as its file gives it (no export asks
// it): on Windows satqelmo.dll's path and version resource; on POSIX the
// real path of the loaded shared object, whose name ends in the version.
// None when it cannot be found.
std::optional<BibliotecaCarregada> Biblioteca();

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
