// Opening and closing the COM port.
#include "platform/win32/windows_porta.h"

const char* PlataformaPrefixoPorta() { return "\\\\.\\"; }

// "\\.\" and a port name fit with room to spare.
std::size_t PlataformaTamanhoCaminhoPorta() { return 64; }

const char* PlataformaMotivoSemPorta() { return nullptr; }

PortaSerial PlataformaAbrePorta(const char* caminho) {
  // INVALID_HANDLE_VALUE is -1, the core's kSemPorta. Share mode 0: the port is
  // ours alone while it is open. Flags 0: every read and write is synchronous
  // and bounded by the port's time-outs.
  HANDLE handle = CreateFileA(caminho, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  return PortaDe(handle);
}

bool PlataformaFechaPorta(PortaSerial porta) {
  return CloseHandle(HandleDe(porta)) != FALSE;
}
