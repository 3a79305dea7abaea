// A SAT device on a pseudo-terminal, served on a thread of its own.
//
//   satsim::ConfiguracaoSimulador c;
//   c.falha.modo = satsim::ModoFalha::silencio;
//   c.falha.primeira = 2;  // first answer right, then silent
//   auto sim = satsim::Simulador::Inicia(c);
//   open(sim->CaminhoPty().c_str(), ...);  // the library's side of the line
//
// Many devices may run in one process at once; each has its own pty.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/dispositivo.h"
#include "sim/linha/falha.h"

namespace satsim {

struct ConfiguracaoSimulador {
  ConfiguracaoDispositivo dispositivo;
  ConfiguracaoFalha falha;
  // When not empty, a symbolic link made to the pty's slave (for instance
  // DEV_DIR/COM3) and removed on stop.
  std::string link;
  // When not empty, the device also appears in the Linux device tree made
  // below this directory (see linha/arvore_sysfs.h) as USB device
  // `usbSysfs` with tty `ttySysfs`, and DIR/dev/<tty> links to its pty; both
  // are removed on stop.
  std::string sysfs;
  std::string usbSysfs = "1-1";
  std::string ttySysfs = "ttyACM0";
  // Receives one line per request received (its secrets masked) and per
  // reply sent, on the device's thread; a line starting "!! " tells of a
  // state file that could not be written.
  std::function<void(const std::string&)> registro;
  // Receives each request frame as it came, on the device's thread, before
  // it is answered (satsim's --grava).
  std::function<void(const std::vector<uint8_t>&)> quadroRecebido;
};

// The request frames a simulator keeps for QuadrosRecebidos: the newest,
// at most this many and this many bytes (the newest always).
inline constexpr size_t kQuadrosGuardados = 1000;
inline constexpr size_t kBytesQuadrosGuardados = 16u << 20;

class Simulador {
 public:
  // Reads the device's state file (if it has one), opens the pty, makes the
  // link and starts serving. None on failure, with the reason in *erro.
  static std::unique_ptr<Simulador> Inicia(ConfiguracaoSimulador configuracao,
                                           std::string* erro = nullptr);
  ~Simulador();  // stops
  Simulador(const Simulador&) = delete;
  Simulador& operator=(const Simulador&) = delete;

  // Ends the thread, closes the pty and removes the link. Safe to repeat.
  void Para();

  // The slave's path (/dev/pts/N), for the library to open.
  const std::string& CaminhoPty() const;
  // The link made (--link, or else the device tree's DIR/dev/<tty>), or
  // empty.
  const std::string& Link() const;

  // The request frames received, byte for byte as they came, a bad
  // checksum included (such a frame is not answered): the newest ones, as
  // kQuadrosGuardados and kBytesQuadrosGuardados bound them, oldest first.
  std::vector<std::vector<uint8_t>> QuadrosRecebidos() const;
  // Every frame received so far, kept or not.
  size_t NumeroQuadrosRecebidos() const;
  // Waits until at least n frames have come; false when the limit passes.
  bool EsperaQuadros(size_t n, std::chrono::milliseconds limite) const;

  // The hang-up fault closed the line; nothing is answered after it.
  bool Desligou() const;
  bool EsperaDesligamento(std::chrono::milliseconds limite) const;

  // The last sale the device authorised (cancelled or not), and its last
  // cancellation.
  std::optional<VendaAutorizada> UltimaVenda() const;
  std::optional<CancelamentoAutorizado> UltimoCancelamento() const;

  const std::string& NumeroSerie() const;

 private:
  struct Interno;
  explicit Simulador(std::unique_ptr<Interno> interno);
  std::unique_ptr<Interno> interno_;
};

}  // namespace satsim
