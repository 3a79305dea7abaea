// Fault modes: how a reply frame goes out on the line, or fails to.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string_view>
#include <vector>

namespace satsim {

enum class ModoFalha {
  nenhuma,            // the correct frame at once
  silencio,           // reads the request, never answers
  atraso,             // the correct frame after atrasoMs
  gotejamento,        // a header declaring comprimentoDeclarado, then one
                      // byte every intervaloMs, never completing the frame
  controle,           // a control frame of codigoControle instead of data
  checksumErrado,     // the correct frame with a wrong checksum byte
  curto,              // the first `bytes` bytes of the frame (default 8)
  comprimentoZero,    // a data frame declaring a payload of 0 bytes
  comprimentoEnorme,  // a header declaring comprimentoDeclarado, then
                      // `bytes` payload bytes (default 4), then silence
  metade,             // the first half of the frame, then silence
  desliga,            // the first half, then the master closes (hang-up)
  lixo,               // `bytes` random bytes (default 16) and the frame, in
                      // one write
  partido,            // the first `bytes` bytes of the frame (default 20) at
                      // once, the rest after atrasoMs; the reply to the
                      // request after the last one it applies to waits
                      // intervaloMs, so that the rest lands inside its wait
  atrasados,          // the reply to the first request it applies to after
                      // atrasoMs, each later one (and the reply to the
                      // request after the last one) intervaloMs after the
                      // one before: replies go out in order, so the late
                      // ones land inside a later command's wait, in front
                      // of its own reply
  cortado,            // the first `bytes` bytes (default 22) of a frame of
                      // another session that declares comprimentoDeclarado
                      // payload bytes (a late reply cut short by a reset),
                      // then the correct frame: in the same write when
                      // atrasoMs is 0, otherwise atrasoMs later
};

struct ConfiguracaoFalha {
  ModoFalha modo = ModoFalha::nenhuma;
  // The requests the fault applies to, counted from 1: from `primeira` to
  // `ultima`, or on with no end when `ultima` is 0. Others are answered
  // correctly.
  int primeira = 1;
  int ultima = 0;
  int atrasoMs = 1000;
  int intervaloMs = 20;
  uint8_t codigoControle = 6;
  uint32_t valorControle = 0;  // the 32-bit value of codes 17 and 21
  size_t tamanhoControle = 0;  // 0: the code's natural length
  size_t bytes = 0;            // 0: the mode's default
  uint32_t comprimentoDeclarado = 3u << 20;
};

// The mode's name on the command line ("silencio", "checksum", ...), and back.
std::string_view NomeModoFalha(ModoFalha modo);
bool LeModoFalha(std::string_view nome, ModoFalha* modo);

bool FalhaAplica(const ConfiguracaoFalha& falha, int numeroRequisicao);

// What to write for one reply: steps in order, each after its wait, then
// possibly an endless trickle or a hang-up.
struct PassoEnvio {
  std::chrono::milliseconds espera{0};
  std::vector<uint8_t> bytes;
};

struct PlanoEnvio {
  std::vector<PassoEnvio> passos;
  bool goteja = false;
  std::chrono::milliseconds intervaloGotejamento{20};
  uint8_t byteGotejado = 'A';
  bool desliga = false;
};

// The plan for the reply payload to request number `numeroRequisicao`
// (counted from 1), whose frame carried sequence number `sequencia`.
PlanoEnvio PlanejaEnvio(const ConfiguracaoFalha& falha, int numeroRequisicao,
                        uint8_t sequencia, std::span<const uint8_t> resposta,
                        std::mt19937& aleatorio);

}  // namespace satsim
