/*
 * Opens, configures and closes the one serial port whose state is kept in EstadoPorta.
 * DefineNomePorta stores a name; AbrePortaSerial uses it, or searches for a SAT when there is
 * none, then builds the device path and opens it. Each return of AbrePortaSerial goes through
 * RegistraResultado, so the recorded status follows PortaAberta. A name set while the port is open
 * takes effect only after FechaPorta and another open.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "link/estado_porta.h"
#include "link/localiza_porta.h"
#include "state/log.h"
#include "state/status_erro.h"
#include "state/texto.h"

RegistroEstadoPorta EstadoPorta;

namespace {

// Fixed by the device and the receive loop's pace.
constexpr TemposPorta kTemposPorta = {50, 0, 100, 1, 500};
// The open's flush waits no longer than a write of nothing may take.
constexpr std::int32_t kLimiteEsvaziaAbertura = 500;

// A step that fails is only logged: the port stays open and the remaining steps still run.
void ConfiguraPorta(PortaSerial porta) {
  if (!PlataformaConfiguraLinha(porta)) GravaLog("SetCommState Error");
  if (!PlataformaDescartaEntrada(porta)) GravaLog("PurgeComm Error");
  if (!PlataformaEsvaziaSaida(porta, kLimiteEsvaziaAbertura))
    GravaLog("FlushFileBuffers Error");
  if (!PlataformaConfiguraTempos(porta, kTemposPorta))
    GravaLog("SetCommTimeouts Error");
}

// CaminhoDispositivo is the platform's prefix followed by NomePorta; false,
// logged with the reason, when that does not fit the platform's room for a
// path.
bool MontaCaminho() {
  const char* prefixo = PlataformaPrefixoPorta();
  std::size_t np = std::strlen(prefixo);
  std::size_t nn = std::strlen(EstadoPorta.NomePorta);
  const std::size_t cabe =
      std::min(PlataformaTamanhoCaminhoPorta(), kTamanhoCaminhoDispositivo);
  // The room includes the terminator, hence >=. With cabe 16 and np 4, an nn of 11 fits and 12 is
  // refused.
  if (np + nn >= cabe) {
    char limite[24];
    std::snprintf(limite, sizeof limite, "%lu",
                  static_cast<unsigned long>(cabe - 1));
    GravaLog({"Porta n\xe3o aberta: o caminho passa de ", limite,
              " bytes: ", prefixo, EstadoPorta.NomePorta, "\r\n"});
    return false;
  }
  std::memcpy(EstadoPorta.CaminhoDispositivo, prefixo, np);
  std::memcpy(EstadoPorta.CaminhoDispositivo + np, EstadoPorta.NomePorta,
              nn + 1);
  return true;
}

std::int32_t RegistraResultado() {
  if (EstadoPorta.PortaAberta == 1) {
    DefineStatus(kCodigoSucesso, nullptr);
  } else if (const char* motivo = PlataformaMotivoSemPorta()) {
    char mensagem[kTamanhoMensagemStatus];
    std::snprintf(mensagem, sizeof mensagem, "%s %s", kMensagemFalhaPorta,
                  motivo);
    DefineStatus(kCodigoFalhaPorta, mensagem);
  } else {
    DefineStatus(kCodigoFalhaPorta, kMensagemFalhaPorta);
  }
  return EstadoPorta.PortaAberta;
}

}  // namespace

bool DefineNomePorta(const char* nome) {
  std::size_t n = ComprimentoLimitado(nome, kTamanhoNomePorta);
  // Cleared before the length check, so a refused name leaves none behind. Nine characters fit;
  // ten are refused.
  std::memset(EstadoPorta.NomePorta, 0, kTamanhoNomePorta);
  EstadoPorta.NomeInvalido = n >= kTamanhoNomePorta;
  if (EstadoPorta.NomeInvalido) return false;
  std::memcpy(EstadoPorta.NomePorta, nome, n);
  return true;
}

std::int32_t AbrePortaSerial() {
  if (EstadoPorta.PortaAberta == 1) return RegistraResultado();

  std::memset(EstadoPorta.CaminhoDispositivo, 0, kTamanhoCaminhoDispositivo);

  // A refused name also leaves NomePorta empty, so NomeInvalido is what keeps it from starting a
  // search. A name found here stays stored, and later opens reuse it.
  if (EstadoPorta.NomePorta[0] == '\0' && !EstadoPorta.NomeInvalido) {
    if (char* achado = LocalizaPortaSAT()) {
      DefineNomePorta(achado);
      std::free(achado);
    }
  }
  if (EstadoPorta.NomePorta[0] == '\0' || !MontaCaminho())
    return RegistraResultado();

  GravaLog("porta: ");
  GravaLog(EstadoPorta.CaminhoDispositivo);
  GravaLog("\r\n");

  EstadoPorta.HandlePorta = PlataformaAbrePorta(EstadoPorta.CaminhoDispositivo);
  if (EstadoPorta.HandlePorta != kSemPorta) {
    EstadoPorta.PortaAberta = 1;
    ConfiguraPorta(EstadoPorta.HandlePorta);
  }
  return RegistraResultado();
}

bool FechaPorta() {
  EstadoPorta.PortaAberta = 0;
  bool fechou = false;
  if (EstadoPorta.HandlePorta != kSemPorta)
    fechou = PlataformaFechaPorta(EstadoPorta.HandlePorta);
  // Cleared even when the close fails, so a second call returns false instead of closing the same
  // handle twice.
  EstadoPorta.HandlePorta = kSemPorta;
  return fechou;
}
