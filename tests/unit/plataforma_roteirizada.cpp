#include "plataforma_roteirizada.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

Roteiro roteiro;
// Kept outside `Roteiro`, so a reset does not rewind it: a handle left over from an earlier script
// never equals a newly opened one.
PortaSerial proximaPorta = 100;

// Counts the call, records it, and tells whether it is to fail.
bool Falha(const std::string& nome) {
  Roteiro& r = roteiro;
  ++r.chamadasContadas;
  r.chamadas.push_back(nome);
  // The call is already counted and recorded here, so a failing call also appears in `chamadas`.
  // With `falhaNaChamada` at 3, calls 1 and 2 pass and call 3 fails; call 4 passes again unless
  // `falhaPersistente` is set.
  if (r.falhas.count(nome)) return true;
  if (!r.falhaNaChamada) return false;
  return r.falhaPersistente ? r.chamadasContadas >= *r.falhaNaChamada
                            : r.chamadasContadas == *r.falhaNaChamada;
}

bool Aberta(PortaSerial p) {
  // A lost handle stays in `abertas` until it is closed, so closing it can still succeed although
  // reads and writes on it no longer do.
  return roteiro.abertas.count(p) != 0 && roteiro.perdidas.count(p) == 0;
}

}  // namespace

Roteiro& RoteiroAtual() { return roteiro; }

// Assigns into the same object, so references from `RoteiroAtual` stay valid while callbacks,
// faults and open handles are dropped.
void ReiniciaRoteiro() { roteiro = Roteiro{}; }

DispositivoPorta PortaSAT(const std::string& serie, const std::string& porta,
                          const std::string& revisao) {
  DispositivoPorta d;
  d.temIdInstancia = true;
  d.idInstancia = "USB\\VID_0525&PID_A4A7\\" + serie;
  d.chaveAbre = true;
  d.temIdHardware = true;
  d.primeiroIdHardware = "USB\\VID_0525&PID_A4A7&REV_" + revisao;
  d.temNomePorta = true;
  d.nomePorta = porta;
  return d;
}

const char* PlataformaPrefixoPorta() { return "\\\\.\\"; }

const char* PlataformaMotivoSemPorta() {
  return roteiro.motivoSemPorta.empty() ? nullptr
                                        : roteiro.motivoSemPorta.c_str();
}

PortaSerial PlataformaAbrePorta(const char* caminho) {
  // The recorded name carries the path, so a fault for one port must be listed as "abre:" followed
  // by its full path.
  if (Falha(std::string("abre:") + caminho)) return kSemPorta;
  if (!roteiro.portasExistentes.count(caminho) ||
      roteiro.portasOcupadas.count(caminho))
    return kSemPorta;
  PortaSerial p = proximaPorta++;
  roteiro.abertas.insert(p);
  roteiro.caminhos[p] = caminho;
  return p;
}

bool PlataformaConfiguraLinha(PortaSerial p) {
  return !Falha("linha") && Aberta(p);
}
bool PlataformaDescartaEntrada(PortaSerial p) {
  if (Falha("descarta") || !Aberta(p)) return false;
  // Only `pendentes` is dropped; pieces in `leituras` survive for a later read.
  roteiro.pendentes.clear();
  return true;
}
bool PlataformaEsvaziaSaida(PortaSerial p, std::int32_t) {
  return !Falha("esvazia") && Aberta(p);
}
bool PlataformaConfiguraTempos(PortaSerial p, const TemposPorta& t) {
  if (Falha("tempos") || !Aberta(p)) return false;
  // Any other set of values makes the call fail, so a changed timeout shows up in the tests as a
  // configuration error.
  return t.intervaloLeitura == 50 && t.multiplicadorLeitura == 0 &&
         t.constanteLeitura == 100 && t.multiplicadorEscrita == 1 &&
         t.constanteEscrita == 500;
}

namespace {

// The next piece the device has for a read of at most `n` bytes, copied to
// `destino`: what was put back first, then the scripted reads, then the
// repeated one; a longer piece leaves its rest for the next read.
std::string ProximoPedaco(void* destino, std::uint32_t n) {
  Roteiro& r = roteiro;
  std::string pedaco;
  if (!r.pendentes.empty()) {
    pedaco = r.pendentes.front();
    r.pendentes.pop_front();
  } else if (!r.leituras.empty()) {
    // An empty piece is consumed like the others and gives one silent read, which lets a script
    // place pauses between bytes.
    pedaco = r.leituras.front();
    r.leituras.pop_front();
  } else {
    pedaco = r.repeticao;
  }
  if (pedaco.size() > n) {
    // With `n` at 4, a piece of 10 bytes gives 4 now and leaves 6 at the front of `leituras`.
    r.leituras.push_front(pedaco.substr(n));
    pedaco.resize(n);
  }
  std::memcpy(destino, pedaco.data(), pedaco.size());
  return pedaco;
}

}  // namespace

std::uint32_t PlataformaLe(PortaSerial p, void* destino, std::uint32_t n) {
  Roteiro& r = roteiro;
  r.pedidosLeitura.push_back(n);
  const std::string pedaco =
      !Falha("le") && Aberta(p) ? ProximoPedaco(destino, n) : std::string();
  // Silence must cost time, or a loop waiting for its limit would never end: 20 empty reads
  // advance the clock by 2000 ms.
  r.relogioMs += pedaco.empty() ? 100 : r.msPorLeituraComDados;
  return static_cast<std::uint32_t>(pedaco.size());
}

bool PlataformaLeDisponivel(PortaSerial p, void* destino, std::uint32_t n,
                            std::uint32_t* lidos) {
  Roteiro& r = roteiro;
  *lidos = 0;
  if (Falha("leDisponivel")) return false;
  const std::string pedaco =
      Aberta(p) ? ProximoPedaco(destino, n) : std::string();
  // It never waits: only bytes that came take time to copy.
  if (!pedaco.empty()) r.relogioMs += r.msPorLeituraComDados;
  *lidos = static_cast<std::uint32_t>(pedaco.size());
  // A closed or lost port also gets here, with zero bytes; only an injected fault returns false.
  return true;
}

// What has arrived is the piece the next read would take: the first one put
// back or scripted, else the repeated one.
bool PlataformaBytesNaFila(PortaSerial p, std::uint32_t* bytes) {
  Roteiro& r = roteiro;
  *bytes = 0;
  if (Falha("fila") || !Aberta(p)) return false;
  const std::string& proximo = !r.pendentes.empty()  ? r.pendentes.front()
                               : !r.leituras.empty() ? r.leituras.front()
                                                     : r.repeticao;
  *bytes = static_cast<std::uint32_t>(proximo.size());
  return true;
}

bool PlataformaEscreve(PortaSerial p, const void* origem, std::uint32_t n) {
  if (Falha("escreve") || !Aberta(p)) return false;
  std::string quadro(static_cast<const char*>(origem), n);
  roteiro.escritos.push_back(quadro);
  if (!roteiro.respostas.empty()) {
    for (auto& pedaco : roteiro.respostas.front())
      roteiro.leituras.push_back(pedaco);
    roteiro.respostas.pop_front();
  }
  if (roteiro.aoEscrever) roteiro.aoEscrever(quadro);
  if (roteiro.aoEscreverNaPorta)
    roteiro.aoEscreverNaPorta(roteiro.caminhos[p], quadro);
  // Runs after the callbacks, so it also clears what they queued. The write still succeeds, and
  // the loss is seen only by the calls that follow.
  if (roteiro.perdeAoEscrever) {
    roteiro.perdeAoEscrever = false;
    roteiro.perdidas.insert(p);
    roteiro.leituras.clear();
  }
  return true;
}

bool PlataformaPortaPerdida(PortaSerial p) {
  return roteiro.perdidas.count(p) != 0;
}

bool PlataformaEstadoModem(PortaSerial p, std::uint32_t* bits) {
  if (Falha("modem") || !Aberta(p)) return false;
  *bits = roteiro.modem;
  return true;
}

bool PlataformaFechaPorta(PortaSerial p) {
  bool falha = Falha("fecha");
  // The handle is removed even when a fault is injected, so a failed close cannot be repeated with
  // success.
  bool estava = roteiro.abertas.erase(p) != 0;
  return !falha && estava;
}

bool PlataformaListaPortas(std::vector<DispositivoPorta>& lista) {
  if (Falha("listaPortas") || roteiro.listaPortasFalha) return false;
  lista = roteiro.portas;
  return true;
}

bool PlataformaListaUSB(std::vector<DispositivoUSB>& lista) {
  if (Falha("listaUSB") || roteiro.listaUSBFalha) return false;
  lista = roteiro.usb;
  return true;
}

std::int64_t PlataformaRelogioMs() { return roteiro.relogioMs; }

HoraLocal PlataformaHoraLocal() { return roteiro.hora; }

void PlataformaCriaTravas() {}
void PlataformaEntraTrava(Trava trava) {
  if (trava == Trava::comandos) {
    ++roteiro.travasComandos;
    roteiro.maiorTravasComandos =
        std::max(roteiro.maiorTravasComandos, roteiro.travasComandos);
    return;
  }
  // Nothing blocks here; the counters only record depth and order. Entering `comandos` twice
  // without leaving gives a depth and a maximum of 2.
  if (roteiro.travasComandos > 0) roteiro.mapaSobComandos = true;
  ++roteiro.travas;
}
void PlataformaSaiTrava(Trava trava) {
  --(trava == Trava::comandos ? roteiro.travasComandos : roteiro.travas);
}

std::uint32_t PlataformaIdProcesso() { return 4242; }

void PlataformaRastro(const char* texto) {
  roteiro.rastro += texto;
  roteiro.linhasRastro.push_back(texto);
}

void* PlataformaAlocaBlocoHost(std::size_t n) {
  if (Falha("blocoHost")) return nullptr;
  roteiro.blocosHost.push_back(n);
  return std::calloc(n, 1);
}

void* PlataformaAlocaZerado(std::size_t n) {
  if (Falha("aloca")) return nullptr;
  return std::calloc(n, 1);
}

void PlataformaLiberaBloco(void* bloco) { std::free(bloco); }

std::size_t PlataformaTamanhoCaminhoPorta() { return roteiro.tamanhoCaminho; }

// Real files of the test's private directory: the log and "satqelmo.ini".
std::FILE* PlataformaAbreArquivoRegular(const char* caminho, const char* modo) {
  struct stat estado;
  // A path that does not exist passes on to `fopen`, which can create it; an existing directory or
  // pipe is refused before it is opened.
  if (stat(caminho, &estado) == 0 && !S_ISREG(estado.st_mode)) return nullptr;
  return std::fopen(caminho, modo);
}

void PlataformaEscreveSaida(const char* texto) {
  std::fputs(texto, stdout);
  std::fflush(stdout);
}
