/*
 * Turns request bytes into a timed reply. Recebe feeds the frame reader, and Atende has the device
 * answer each frame and queues the planned steps in caminho_ with absolute times. Chega moves the
 * due ones to recebidos_, from which Retira copies them out. Nothing advances by itself: callers
 * run Chega with the current time before Retira, or bytes already due stay unseen.
 */
#include "sim/biblioteca/equipamento.h"

#include <algorithm>

#include "sim/linha/mostra.h"
#include "sim/linha/requisicao.h"

namespace satsim {

namespace {

// The hang-up comes this long after the bytes sent before it.
constexpr std::int64_t kAntesDeDesligarMs = 20;

}  // namespace

Equipamento::Equipamento(ConfiguracaoEquipamento configuracao,
                         std::unique_ptr<Dispositivo> dispositivo)
    : config_(std::move(configuracao)), dispositivo_(std::move(dispositivo)) {
  const uint32_t semente = config_.dispositivo.semente;
  // A nonzero seed starts the generator in the same state on each run; zero draws a fresh seed.
  aleatorio_.seed(semente != 0 ? semente : std::random_device{}());
  if (!config_.arquivoQuadros.empty()) {
    quadros_ = std::fopen(config_.arquivoQuadros.c_str(), "ab");
    if (quadros_ == nullptr)
      Registra("!! " + config_.arquivoQuadros + " n\xe3o abriu");
  }
}

Equipamento::~Equipamento() {
  if (quadros_ != nullptr) std::fclose(quadros_);
}

void Equipamento::Registra(const std::string& linha) const {
  if (config_.registro) config_.registro(linha);
}

bool Equipamento::Desligado(std::int64_t agora) const {
  return agora >= desligaEm_;
}

bool Equipamento::Recebe(std::span<const uint8_t> bytes, std::int64_t agora) {
  if (Desligado(agora)) return false;
  leitor_.Acrescenta(bytes);
  while (auto q = leitor_.Proximo()) Atende(*q, agora);
  return true;
}

void Equipamento::Atende(const QuadroRequisicao& q, std::int64_t agora) {
  // Recorded before the checksum test, so frames that are then ignored are in the file too.
  if (quadros_ != nullptr) {
    std::fwrite(q.bruto.data(), 1, q.bruto.size(), quadros_);
    std::fflush(quadros_);
  }
  if (!q.verificacaoConfere) {
    Registra("<- checksum errado, ignorado: " + Mostra(q.carga));
    return;
  }
  // Frames with a wrong checksum take no number, so the faults, which go by this number, do not
  // count them.
  const int numero = ++requisicoes_;
  Registra("<- #" + std::to_string(numero) + " seq " +
           std::to_string(q.sequencia) + ": " +
           Mostra(MascaraSegredos(q.carga)));
  const std::vector<uint8_t> resposta = dispositivo_->Responde(q.carga);
  if (!dispositivo_->ErroGravacao().empty())
    Registra("!! estado n\xe3o gravado: " + dispositivo_->ErroGravacao());
  if (resposta.empty()) {
    Registra("-> #" + std::to_string(numero) + ": sem resposta");
    return;
  }
  const ConfiguracaoFalha& falha = config_.falha;
  const PlanoEnvio plano =
      PlanejaEnvio(falha, numero, q.sequencia, resposta, aleatorio_);
  std::string nota;
  if (FalhaAplica(falha, numero))
    nota = " [" + std::string(NomeModoFalha(falha.modo)) + "]";
  Registra("-> #" + std::to_string(numero) + nota + ": " + Mostra(resposta));

  // A new request ends a trickle still running. The reply goes out behind
  // whatever earlier reply is still on its way, each step after its wait.
  goteja_ = false;
  // With a piece due at 500, a request at 300 and a first wait of 50, the new step is due at 550.
  // Chega looks just at the front of caminho_, so the queue has to stay in time order.
  std::int64_t quando =
      caminho_.empty() ? agora : std::max(agora, caminho_.back().quando);
  for (const PassoEnvio& p : plano.passos) {
    quando += p.espera.count();
    caminho_.push_back({quando, p.bytes});
  }
  if (plano.goteja) {
    goteja_ = true;
    // At least 1 ms: Chega's loop moves forward by this interval and would not end with zero.
    gotejaIntervalo_ =
        std::max<std::int64_t>(plano.intervaloGotejamento.count(), 1);
    gotejaProximo_ = quando + gotejaIntervalo_;
    byteGotejado_ = plano.byteGotejado;
  }
  if (plano.desliga) desligaEm_ = quando + kAntesDeDesligarMs;
}

void Equipamento::Chega(std::int64_t agora) {
  while (!caminho_.empty() && caminho_.front().quando <= agora) {
    totalRecebido_ += caminho_.front().bytes.size();
    recebidos_.push_back(std::move(caminho_.front()));
    caminho_.pop_front();
  }
  // A trickle that nobody reads for long stops at what a driver's buffer
  // holds.
  constexpr std::size_t kBufferDriver = 4096;
  // Each byte keeps its own due time: with the next at 100 and an interval of 10, a call at 125
  // adds bytes for 100, 110 and 120 and leaves 130 as the next.
  while (goteja_ && caminho_.empty() && gotejaProximo_ <= agora) {
    if (totalRecebido_ < kBufferDriver) {
      recebidos_.push_back({gotejaProximo_, {byteGotejado_}});
      ++totalRecebido_;
    }
    // Moves on even when the byte was dropped, so the loop ends and no backlog builds up behind a
    // full buffer.
    gotejaProximo_ += gotejaIntervalo_;
  }
}

void Equipamento::Descarta() {
  recebidos_.clear();
  inicioRecebido_ = 0;
  totalRecebido_ = 0;
}

std::uint32_t Equipamento::Retira(std::uint8_t* destino, std::uint32_t n,
                                  std::int64_t* chegada) {
  std::uint32_t k = 0;
  while (k < n && !recebidos_.empty()) {
    const Trecho& t = recebidos_.front();
    // A 10-byte piece read with n = 4 leaves inicioRecebido_ at 4; the next read takes the other 6
    // and goes on to the following piece.
    const std::size_t m =
        std::min<std::size_t>(n - k, t.bytes.size() - inicioRecebido_);
    std::copy_n(t.bytes.begin() + static_cast<std::ptrdiff_t>(inicioRecebido_),
                m, destino + k);
    k += static_cast<std::uint32_t>(m);
    inicioRecebido_ += m;
    totalRecebido_ -= m;
    *chegada = t.quando;
    if (inicioRecebido_ == t.bytes.size()) {
      // This ends the life of what t refers to, so the arrival time is copied out first.
      recebidos_.pop_front();
      inicioRecebido_ = 0;
    }
  }
  return k;
}

std::int64_t Equipamento::ProximaChegada() const {
  std::int64_t proxima = kNunca;
  if (!caminho_.empty())
    proxima = caminho_.front().quando;
  else if (goteja_)
    proxima = gotejaProximo_;
  // The hang-up counts as an event too, so a reader sleeping until this time wakes when the line
  // drops.
  return std::min(proxima, desligaEm_);
}

}  // namespace satsim
