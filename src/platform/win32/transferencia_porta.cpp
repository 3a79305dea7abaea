// Moving bytes over an open COM port: discard, flush, read, write, and the
// modem lines.
#include "platform/win32/windows_porta.h"

bool PlataformaDescartaEntrada(PortaSerial porta) {
  return PurgeComm(HandleDe(porta), PURGE_RXCLEAR) != FALSE;
}

namespace {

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

bool PlataformaEscreve(PortaSerial porta, const void* origem, std::uint32_t n) {
  // A write the time-out ends succeeds with fewer bytes written.
  DWORD escritos = 0;
  if (!WriteFile(HandleDe(porta), origem, n, &escritos, nullptr)) {
    ultimoErro = GetLastError();
    return false;
  }
  ultimoErro = ERROR_SUCCESS;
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
