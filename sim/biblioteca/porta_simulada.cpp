// The core's serial-port seam over the simulated devices: a port name opens
// a device of the process, a write hands it the request, and reads take its
// reply bytes as they arrive on its line's timeline, under the Windows
// read rule that the real ports keep.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

#include "platform/regra_leitura.h"
#include "sim/biblioteca/simulados.h"
#include "state/log.h"

using satsim::Equipamento;
using satsim::PortaSimulada;

namespace {

constexpr std::int64_t kSemPrazo = satsim::kNunca;
constexpr char kPrefixo[] = "\\\\.\\";

bool MesmoNome(const char* a, const std::string& b) {
  if (std::strlen(a) != b.size()) return false;
  for (std::size_t i = 0; i < b.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::int64_t Prazo(std::int64_t inicio, std::uint64_t ms) {
  if (ms == 0) return kSemPrazo;
  return inicio +
         static_cast<std::int64_t>(std::min<std::uint64_t>(ms, 1ull << 40));
}

// Sleeps until `ate` (ms on the monotonic clock), without the devices' lock.
void DormeAte(std::int64_t ate, std::unique_lock<std::mutex>& trava) {
  const std::int64_t agora = PlataformaRelogioMs();
  if (ate <= agora) return;
  trava.unlock();
  std::this_thread::sleep_for(std::chrono::milliseconds(ate - agora));
  trava.lock();
}

}  // namespace

const char* PlataformaPrefixoPorta() { return kPrefixo; }

std::size_t PlataformaTamanhoCaminhoPorta() { return 64; }

// The refused options, named after the library's own message.
const char* PlataformaMotivoSemPorta() {
  auto trava = satsim::TravaSimulados();
  const bool nenhum = satsim::Simulados().empty();
  const std::string& aviso = satsim::AvisoSimulados();
  return nenhum && !aviso.empty() ? aviso.c_str() : nullptr;
}

PortaSerial PlataformaAbrePorta(const char* caminho) {
  if (caminho == nullptr) return kSemPorta;
  // "\\.\COM3", or "COM3" alone; the name in any case, as Windows takes it.
  if (std::strncmp(caminho, kPrefixo, sizeof kPrefixo - 1) == 0)
    caminho += sizeof kPrefixo - 1;
  auto trava = satsim::TravaSimulados();
  std::vector<PortaSimulada>& portas = satsim::Simulados();
  if (portas.empty()) GravaLog(satsim::AvisoSimulados().c_str());
  for (PortaSimulada& p : portas) {
    if (!MesmoNome(caminho, p.equipamento->Configuracao().nomePorta)) continue;
    if (p.aberta || p.equipamento->Desligado(PlataformaRelogioMs()))
      return kSemPorta;
    std::string motivo;
    if (!satsim::TomaDispositivo(p, &motivo)) {
      GravaLog(motivo.c_str());
      PlataformaRastro((motivo + "\n").c_str());
      return kSemPorta;
    }
    p.aberta = true;
    p.tempos = {};
    GravaLog(p.aviso.c_str());
    return satsim::HandleDaPorta(p);
  }
  return kSemPorta;
}

bool PlataformaFechaPorta(PortaSerial porta) {
  auto trava = satsim::TravaSimulados();
  PortaSimulada* p = satsim::PortaDoHandle(porta);
  if (p == nullptr) return false;
  p->aberta = false;
  satsim::SoltaDispositivo(*p);
  return true;
}

bool PlataformaConfiguraLinha(PortaSerial porta) {
  auto trava = satsim::TravaSimulados();
  return satsim::PortaDoHandle(porta) != nullptr;
}

bool PlataformaConfiguraTempos(PortaSerial porta, const TemposPorta& tempos) {
  auto trava = satsim::TravaSimulados();
  PortaSimulada* p = satsim::PortaDoHandle(porta);
  if (p == nullptr) return false;
  p->tempos = tempos;
  return true;
}

bool PlataformaDescartaEntrada(PortaSerial porta) {
  auto trava = satsim::TravaSimulados();
  PortaSimulada* p = satsim::PortaDoHandle(porta);
  if (p == nullptr) return false;
  p->equipamento->Chega(PlataformaRelogioMs());
  p->equipamento->Descarta();
  return true;
}

bool PlataformaEsvaziaSaida(PortaSerial porta, std::int32_t) {
  // The device takes every byte as it is written: nothing is ever pending.
  auto trava = satsim::TravaSimulados();
  return satsim::PortaDoHandle(porta) != nullptr;
}

bool PlataformaEstadoModem(PortaSerial porta, std::uint32_t* bits) {
  auto trava = satsim::TravaSimulados();
  PortaSimulada* p = satsim::PortaDoHandle(porta);
  if (bits != nullptr) *bits = 0;
  if (p == nullptr) return false;
  if (bits != nullptr && !p->equipamento->Desligado(PlataformaRelogioMs()))
    *bits = kModemCts | kModemDsr;
  return true;
}

bool PlataformaPortaPerdida(PortaSerial porta) {
  auto trava = satsim::TravaSimulados();
  PortaSimulada* p = satsim::PortaDoHandle(porta);
  return p == nullptr || p->equipamento->Desligado(PlataformaRelogioMs());
}

bool PlataformaEscreve(PortaSerial porta, const void* origem, std::uint32_t n) {
  auto trava = satsim::TravaSimulados();
  PortaSimulada* p = satsim::PortaDoHandle(porta);
  if (p == nullptr) return false;
  if (n == 0) return true;
  if (origem == nullptr) return false;
  try {
    return p->equipamento->Recebe({static_cast<const std::uint8_t*>(origem), n},
                                  PlataformaRelogioMs());
  } catch (...) {
    return false;
  }
}

bool PlataformaLeDisponivel(PortaSerial porta, void* destino, std::uint32_t n,
                            std::uint32_t* lidos) {
  if (lidos != nullptr) *lidos = 0;
  auto trava = satsim::TravaSimulados();
  PortaSimulada* p = satsim::PortaDoHandle(porta);
  if (p == nullptr || lidos == nullptr || (destino == nullptr && n > 0))
    return false;
  Equipamento& e = *p->equipamento;
  e.Chega(PlataformaRelogioMs());
  std::int64_t chegada = 0;
  *lidos = e.Retira(static_cast<std::uint8_t*>(destino), n, &chegada);
  return true;
}

bool PlataformaBytesNaFila(PortaSerial porta, std::uint32_t* bytes) {
  if (bytes != nullptr) *bytes = 0;
  auto trava = satsim::TravaSimulados();
  PortaSimulada* p = satsim::PortaDoHandle(porta);
  if (p == nullptr || bytes == nullptr) return false;
  Equipamento& e = *p->equipamento;
  e.Chega(PlataformaRelogioMs());
  *bytes = static_cast<std::uint32_t>(
      std::min<std::size_t>(e.Recebidos(), UINT32_MAX));
  return true;
}

std::uint32_t PlataformaLe(PortaSerial porta, void* destino, std::uint32_t n) {
  auto trava = satsim::TravaSimulados();
  PortaSimulada* p = satsim::PortaDoHandle(porta);
  if (p == nullptr || destino == nullptr || n == 0) return 0;
  const RegraLeitura regra = RegraDaLeitura(p->tempos, n);
  const std::int64_t inicio = PlataformaRelogioMs();
  const std::int64_t prazoTotal =
      regra.soDisponivel ? inicio : Prazo(inicio, regra.totalMs);

  auto* bytes = static_cast<std::uint8_t*>(destino);
  std::uint32_t lidos = 0;
  std::int64_t ultimo = inicio;
  for (;;) {
    // The port may have been closed by another thread while this one slept.
    p = satsim::PortaDoHandle(porta);
    if (p == nullptr) break;
    Equipamento& e = *p->equipamento;
    const std::int64_t agora = PlataformaRelogioMs();
    e.Chega(agora);
    lidos += e.Retira(bytes + lidos, n - lidos, &ultimo);
    if (lidos == n || (regra.bastaUm && lidos > 0)) break;
    // A line that went down: what had arrived, then nothing; an empty read
    // waits out its time as on a silent line.
    if (e.Desligado(agora) && e.Recebidos() == 0) {
      if (lidos == 0 && prazoTotal != kSemPrazo) DormeAte(prazoTotal, trava);
      break;
    }
    std::int64_t prazo = prazoTotal;
    if (regra.usaIntervalo && lidos > 0)
      prazo = std::min(prazo, ultimo + std::int64_t{regra.intervaloMs});
    if (agora >= prazo) break;
    // Wake at the next byte's arrival or at the deadline; a read without
    // any deadline looks again every 100 ms.
    std::int64_t acorda = std::min(prazo, e.ProximaChegada());
    if (acorda == kSemPrazo) acorda = agora + 100;
    DormeAte(std::max(acorda, agora + 1), trava);
  }
  return lidos;
}
