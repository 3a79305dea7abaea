// Moving bytes over an open COM port: discard, flush, read, write, and the
// modem lines.
#include <algorithm>

#include "platform/win32/windows_porta.h"

bool PlataformaDescartaEntrada(PortaSerial porta) {
  return PurgeComm(HandleDe(porta), PURGE_RXCLEAR) != FALSE;
}

namespace {

// The largest piece of one WriteFile: about a second of the write time-out.
constexpr std::uint32_t kPecaEscrita = 1024;

// The error of the last failed read or write, kept for
// PlataformaPortaPerdida: the library uses one port at a time, from one
// thread at a time.
DWORD ultimoErro = ERROR_SUCCESS;

// The errors with which the USB serial drivers fail every call on a handle
// whose device was removed.
bool ErroDeDispositivoRemovido(DWORD erro) {
  switch (erro) {
    case ERROR_ACCESS_DENIED:
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
    case ERROR_OPERATION_ABORTED:
    case ERROR_INVALID_HANDLE:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool PlataformaEsvaziaSaida(PortaSerial porta, std::int32_t) {
  // FlushFileBuffers takes no time-out.
  return FlushFileBuffers(HandleDe(porta)) != FALSE;
}

std::uint32_t PlataformaLe(PortaSerial porta, void* destino, std::uint32_t n) {
  // The port's time-outs bound the wait; a failed read counts as nothing
  // read.
  DWORD lidos = 0;
  if (!ReadFile(HandleDe(porta), destino, n, &lidos, nullptr)) {
    ultimoErro = GetLastError();
    return 0;
  }
  ultimoErro = ERROR_SUCCESS;
  return lidos;
}

bool PlataformaBytesNaFila(PortaSerial porta, std::uint32_t* bytes) {
  *bytes = 0;
  DWORD erros = 0;
  COMSTAT estado{};
  if (!ClearCommError(HandleDe(porta), &erros, &estado)) return false;
  *bytes = estado.cbInQue;
  return true;
}

bool PlataformaEscreve(PortaSerial porta, const void* origem, std::uint32_t n) {
  // In pieces, each one synchronous WriteFile under the port's time-outs
  // (the multiplier times the piece plus the constant): a device that stops
  // taking bytes ends the write within one piece's time-out, not the whole
  // frame's. A piece the time-out ended short (WriteFile succeeds with fewer
  // bytes written) ends the write as a failure, and the rest of the frame
  // is never handed to the driver.
  const auto* p = static_cast<const unsigned char*>(origem);
  std::uint32_t escritos = 0;
  do {
    const DWORD peca = std::min(n - escritos, kPecaEscrita);
    DWORD feitos = 0;
    if (!WriteFile(HandleDe(porta), p + escritos, peca, &feitos, nullptr)) {
      ultimoErro = GetLastError();
      return false;
    }
    ultimoErro = ERROR_SUCCESS;
    if (feitos != peca) return false;
    escritos += feitos;
  } while (escritos < n);
  return true;
}

bool PlataformaPortaPerdida(PortaSerial) {
  return ErroDeDispositivoRemovido(ultimoErro);
}

bool PlataformaEstadoModem(PortaSerial porta, std::uint32_t* bits) {
  DWORD estado = 0;
  bool lido = GetCommModemStatus(HandleDe(porta), &estado) != FALSE;
  *bits = estado & (MS_CTS_ON | MS_DSR_ON);
  return lido;
}

bool PlataformaLeDisponivel(PortaSerial porta, void* destino, std::uint32_t n,
                            std::uint32_t* lidos) {
  *lidos = 0;
  HANDLE h = HandleDe(porta);
  COMMTIMEOUTS anteriores{};
  if (!GetCommTimeouts(h, &anteriores)) return false;
  // A read interval of MAXDWORD with both totals 0: ReadFile returns at once
  // with what the driver holds.
  COMMTIMEOUTS imediatos = anteriores;
  imediatos.ReadIntervalTimeout = MAXDWORD;
  imediatos.ReadTotalTimeoutMultiplier = 0;
  imediatos.ReadTotalTimeoutConstant = 0;
  if (!SetCommTimeouts(h, &imediatos)) return false;
  DWORD feitos = 0;
  if (ReadFile(h, destino, n, &feitos, nullptr)) {
    ultimoErro = ERROR_SUCCESS;
    *lidos = feitos;
  } else {
    ultimoErro = GetLastError();
  }
  return SetCommTimeouts(h, &anteriores) != FALSE;
}
