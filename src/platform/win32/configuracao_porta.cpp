// The line settings and the time-outs of an open COM port.
#include "platform/win32/windows_porta.h"

bool PlataformaConfiguraLinha(PortaSerial porta) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(HandleDe(porta), &dcb)) return false;
  dcb.BaudRate = CBR_115200;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  // DTR and RTS held asserted while the port is open, not used for a
  // handshake: in the flags word bit 4 and bit 12 set, bit 5 and bit 13
  // clear. Every other flag stays as the driver gave it.
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  return SetCommState(HandleDe(porta), &dcb) != FALSE;
}

bool PlataformaConfiguraTempos(PortaSerial porta, const TemposPorta& tempos) {
  COMMTIMEOUTS atuais{};
  // The values read are all overwritten; the read only mirrors the usual
  // get-modify-set of the port's settings.
  GetCommTimeouts(HandleDe(porta), &atuais);
  atuais.ReadIntervalTimeout = tempos.intervaloLeitura;
  atuais.ReadTotalTimeoutMultiplier = tempos.multiplicadorLeitura;
  atuais.ReadTotalTimeoutConstant = tempos.constanteLeitura;
  atuais.WriteTotalTimeoutMultiplier = tempos.multiplicadorEscrita;
  atuais.WriteTotalTimeoutConstant = tempos.constanteEscrita;
  return SetCommTimeouts(HandleDe(porta), &atuais) != FALSE;
}
