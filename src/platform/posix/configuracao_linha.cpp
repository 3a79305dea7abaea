// Line settings, the input discard, the output drain and the modem lines.
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>

#include <algorithm>

#include "platform/plataforma.h"
#include "platform/posix/relogio_monotonico.h"

bool PlataformaConfiguraLinha(PortaSerial porta) {
  const int fd = static_cast<int>(porta);
  termios t;
  if (tcgetattr(fd, &t) != 0) return false;
  // Raw bytes in and out: no echo, no line editing, no signals, no
  // translation, no XON/XOFF on input (0x11 and 0x13 occur in frames).
  t.c_iflag &=
      ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // 8 data bits, no parity, one stop bit; ignore carrier, enable the
  // receiver.
  t.c_cflag &= ~(CSIZE | PARENB | CSTOPB);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (cfsetispeed(&t, B115200) != 0 || cfsetospeed(&t, B115200) != 0)
    return false;
  if (tcsetattr(fd, TCSANOW, &t) != 0) return false;
  // DTR and RTS held on. A pty has no modem lines: the ioctl fails there and
  // that is no failure of the settings.
  int linhas = TIOCM_DTR | TIOCM_RTS;
  ioctl(fd, TIOCMBIS, &linhas);
  return true;
}

bool PlataformaDescartaEntrada(PortaSerial porta) {
  return tcflush(static_cast<int>(porta), TCIFLUSH) == 0;
}

bool PlataformaEsvaziaSaida(PortaSerial porta, std::int32_t limiteMs) {
  // tcdrain has no time-out: watch the output queue instead, until it is
  // empty or the limit has passed.
  const int fd = static_cast<int>(porta);
  const std::int64_t prazo = PrazoDepois(
      AgoraMonotonico(), static_cast<std::uint64_t>(std::max(limiteMs, 1)));
  for (;;) {
    int pendentes = 0;
    if (ioctl(fd, TIOCOUTQ, &pendentes) != 0) return false;
    if (pendentes == 0) return true;
    if (AgoraMonotonico() >= prazo) return false;
    const timespec pausa{0, 2 * kNsPorMs};
    nanosleep(&pausa, nullptr);
  }
}

bool PlataformaEstadoModem(PortaSerial porta, std::uint32_t* bits) {
  int linhas = 0;
  if (bits != nullptr) *bits = 0;
  if (ioctl(static_cast<int>(porta), TIOCMGET, &linhas) != 0) return false;
  if (bits != nullptr) {
    if (linhas & TIOCM_CTS) *bits |= kModemCts;
    if (linhas & TIOCM_DSR) *bits |= kModemDsr;
  }
  return true;
}
