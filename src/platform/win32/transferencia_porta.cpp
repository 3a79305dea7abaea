// Moving bytes over an open COM port: discard, flush, read, write, and the
// modem lines.
#include "platform/win32/windows_porta.h"

bool PlataformaDescartaEntrada(PortaSerial porta) {
  return PurgeComm(HandleDe(porta), PURGE_RXCLEAR) != FALSE;
}

bool PlataformaEsvaziaSaida(PortaSerial porta) {
  return FlushFileBuffers(HandleDe(porta)) != FALSE;
}

std::uint32_t PlataformaLe(PortaSerial porta, void* destino, std::uint32_t n) {
  // The port's time-outs bound the wait; a failed read counts as nothing
  // read.
  DWORD lidos = 0;
  if (!ReadFile(HandleDe(porta), destino, n, &lidos, nullptr)) return 0;
  return lidos;
}

bool PlataformaEscreve(PortaSerial porta, const void* origem, std::uint32_t n) {
  DWORD escritos = 0;
  return WriteFile(HandleDe(porta), origem, n, &escritos, nullptr) != FALSE;
}

bool PlataformaEstadoModem(PortaSerial porta, std::uint32_t* bits) {
  DWORD estado = 0;
  bool lido = GetCommModemStatus(HandleDe(porta), &estado) != FALSE;
  *bits = estado & (MS_CTS_ON | MS_DSR_ON);
  return lido;
}
