// The one seam between the portable core and the operating system.
//
// Each function stands for one service of the platform; the core holds every
// algorithm, text and decision on top of them. Exactly one implementation is
// linked into each build: posix/, win32/, or the scripted platform of the unit
// tests. Nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// An open serial port, or kSemPorta. A file descriptor on POSIX, a HANDLE on
// Windows.
using PortaSerial = std::intptr_t;
inline constexpr PortaSerial kSemPorta = -1;

// Modem status bits, in the Windows encoding whatever the platform.
inline constexpr std::uint32_t kModemCts = 0x10;
inline constexpr std::uint32_t kModemDsr = 0x20;

// The five time-outs of the port, in milliseconds (Windows COMMTIMEOUTS).
struct TemposPorta {
  std::uint32_t intervaloLeitura;
  std::uint32_t multiplicadorLeitura;
  std::uint32_t constanteLeitura;
  std::uint32_t multiplicadorEscrita;
  std::uint32_t constanteEscrita;
};

// One present device of the serial-port class. Each item carries a flag that
// says whether it could be read, so that the core decides every branch.
struct DispositivoPorta {
  bool temIdInstancia = false;
  std::string idInstancia;  // e.g. USB\VID_0525&PID_A4A7\<serial>
  bool chaveAbre = false;   // the device's hardware registry key opens
  bool temIdHardware = false;
  std::string primeiroIdHardware;  // the first of the hardware ids
  bool temNomePorta = false;       // only meaningful when chaveAbre
  std::string nomePorta;           // the "PortName" value, e.g. COM3
};

// One present device below the USB enumerator.
struct DispositivoUSB {
  bool temIdDispositivo = false;
  std::string idDispositivo;  // at most 259 characters
  bool temDescricao = false;
  bool temIdHardware = false;
  std::string primeiroIdHardware;
};

struct HoraLocal {
  int dia, mes, ano, hora, minuto, segundo, milissegundo;
};

// Text put in front of a port name to make the path that
// PlataformaAbrePorta takes: "\\.\" on Windows, the device directory and '/'
// on POSIX. Never null. Does not block.
const char* PlataformaPrefixoPorta();

// Opens the port at `caminho` for reading and writing, exclusively (a port
// held by anyone else fails). Returns kSemPorta on any failure. Does not block
// on the device.
PortaSerial PlataformaAbrePorta(const char* caminho);

// What the platform adds to the library's message when no port opens, or
// null (the real ports: the message alone). The simulator library names
// there the options it refused. Does not block.
const char* PlataformaMotivoSemPorta();

// Sets 115200 baud, 8 data bits, no parity, one stop bit, DTR and RTS held
// on, leaving every other setting as it was. False when the settings cannot
// be read or written.
bool PlataformaConfiguraLinha(PortaSerial porta);

// Discards received input the driver holds; pending output is kept.
bool PlataformaDescartaEntrada(PortaSerial porta);

// Waits until pending output has been sent, for at most `limiteMs` ms where
// the platform can bound the wait (a USB adapter that stopped reading would
// hold it without end); false when it was not all sent.
bool PlataformaEsvaziaSaida(PortaSerial porta, std::int32_t limiteMs);

// Sets the port's time-outs; every later read and write keeps them.
bool PlataformaConfiguraTempos(PortaSerial porta, const TemposPorta& tempos);

// Reads up to `n` bytes. Returns when `n` bytes came, when more than the read
// interval passes after a byte, or when the read total has passed since the
// start (100 ms with the core's settings), with the count of bytes read: 0
// when nothing came or the read failed.
std::uint32_t PlataformaLe(PortaSerial porta, void* destino, std::uint32_t n);

// Reads up to `n` bytes that have already arrived, without waiting for more.
// False when the port could not be switched to (or back from) the immediate
// read (Windows: its time-outs), in which case the port is to be closed.
bool PlataformaLeDisponivel(PortaSerial porta, void* destino, std::uint32_t n,
                            std::uint32_t* lidos);

// The count of received bytes the driver holds for the port now, which a
// read takes at once (FIONREAD on POSIX, ClearCommError's cbInQue on
// Windows). False when it cannot be had. Does not block.
bool PlataformaBytesNaFila(PortaSerial porta, std::uint32_t* bytes);

// Writes `n` bytes, under the port's write time-outs: the whole write may
// take n times the write multiplier plus the write constant, and the device
// may take no byte for as long as the write constant (on Windows: for as
// long as one piece's time-out, a piece being at most 1024 bytes). True only
// when all `n` bytes went; a write that a time-out ended short is a failure,
// and its unsent rest is discarded, so that it cannot reach the device in
// front of the next request.
bool PlataformaEscreve(PortaSerial porta, const void* origem, std::uint32_t n);

// True when the device behind the port is gone (unplugged, powered off, the
// line hung up): reads and writes on this port can no longer succeed. The
// port is then to be closed; an open under the same name may find the device
// again. Does not block.
bool PlataformaPortaPerdida(PortaSerial porta);

// The modem lines, as kModemCts | kModemDsr bits. False when not readable.
bool PlataformaEstadoModem(PortaSerial porta, std::uint32_t* bits);

// Releases the port. False when the close failed.
bool PlataformaFechaPorta(PortaSerial porta);

// The present devices of the serial-port class, in the platform's order.
// False when the class or its device list cannot be had. Does not block on
// any device.
bool PlataformaListaPortas(std::vector<DispositivoPorta>& lista);

// The present devices below the USB enumerator, in the platform's order.
// False when the list cannot be had.
bool PlataformaListaUSB(std::vector<DispositivoUSB>& lista);

// Milliseconds on a monotonic clock, from an arbitrary fixed point: every
// time limit of an exchange is measured on it, so that setting the calendar
// clock (by hand, or by time synchronisation) moves no wait. Does not block.
std::int64_t PlataformaRelogioMs();

// Local date and time with milliseconds.
HoraLocal PlataformaHoraLocal();

// The process-wide recursive locks: the port map's, held over a whole walk
// of the ports, and the commands', held over every export's call. Created
// once, never destroyed, so that a host thread still inside one while the
// library unloads never finds it gone. Entering waits for another thread
// that holds it; the owning thread may enter again.
enum class Trava { mapaPortas, comandos };
void PlataformaCriaTravas();
void PlataformaEntraTrava(Trava trava);
void PlataformaSaiTrava(Trava trava);

std::uint32_t PlataformaIdProcesso();

// One whole trace line on the platform's debugger-output channel, in one
// write. On POSIX a closed standard error raises no SIGPIPE in the process.
void PlataformaRastro(const char* texto);

// A zero-filled block that the host owns and releases with the platform's
// documented call (GlobalFree on Windows, free on POSIX). Null on failure.
void* PlataformaAlocaBlocoHost(std::size_t n);

// A zero-filled block of the core's own working memory, released with
// PlataformaLiberaBloco. Null when it cannot be had. Untouched pages of a
// large block cost no resident memory.
void* PlataformaAlocaZerado(std::size_t n);
void PlataformaLiberaBloco(void* bloco);

// Called by the platform's entry point (DllMain, or the shared object's
// constructor and destructor); defined by the core.
void CarregaBiblioteca();
void DescarregaBiblioteca();

// Paths, files and standard output.

// The room for a port's path, its terminator included: the system's path
// length (PATH_MAX) on POSIX, 64 bytes on Windows. Never more than
// kTamanhoMaximoCaminhoPorta. Does not block.
inline constexpr std::size_t kTamanhoMaximoCaminhoPorta = 4096;
std::size_t PlataformaTamanhoCaminhoPorta();

// Opens `caminho` as fopen does with `modo` ("rb", or "a+", which creates a
// missing file), but only when it is a regular file: a FIFO, a device or a
// directory gives null, as any failure does. Never blocks on what the path
// names (a FIFO nobody writes or reads).
std::FILE* PlataformaAbreArquivoRegular(const char* caminho, const char* modo);

// Writes `texto` to the process's standard output and flushes it. A failed
// write is ignored, and a closed pipe raises no SIGPIPE in the process.
void PlataformaEscreveSaida(const char* texto);
