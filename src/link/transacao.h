// One request/reply exchange with the device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// A stretch of the parameter data that is a secret (an activation code): it
// goes to the device unchanged, but the log and the trace show a fixed mask
// in its place.
struct TrechoSecreto {
  std::size_t inicio;
  std::size_t tamanho;
};

inline constexpr char kMascaraSegredo[] = "********";

// Largest request payload: its frame must fit BufferQuadro.
inline constexpr std::size_t kMaximoPayloadRequisicao = 1577864 - 9;

// Length of "%06d|<comando>|", the text in front of a request's parameters.
std::size_t TamanhoPrefixoRequisicao(const char* comando, std::int32_t sessao);

inline constexpr char kMensagemRequisicaoGrande[] =
    "Requisi\xe7\xe3o maior que o tamanho m\xe1ximo de um quadro.";
inline constexpr char kMensagemSemMemoria[] =
    "Mem\xf3ria insuficiente para a comunica\xe7\xe3o.";

// Refuses a command before anything reaches the port, which stays as it is:
// code 1 with `mensagem`, and the error reply in `resposta`.
void RecusaComando(std::int32_t sessao, char* resposta, const char* mensagem);

// Sends "%06d|<comando>|<dados>" and leaves the reply text, or the error
// reply "%06d|9999|<message>", in `resposta` (2 MiB). `contagem` > 0 sends
// that many bytes of `dados` as they are; otherwise `dados` is a text or
// null. Returns the count of reply bytes copied, or 0.
std::int32_t EnviaComando(const char* comando, std::int32_t sessao,
                          const char* dados, char* resposta,
                          std::int32_t limiteMs, std::int32_t contagem,
                          std::span<const TrechoSecreto> segredos = {});
