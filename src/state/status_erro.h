// The last-error record that CodigoErro hands to the host, byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kTamanhoMensagemStatus = 800;

struct RegistroStatusErro {
  std::int32_t codigo;
  char mensagem[kTamanhoMensagemStatus];
};
static_assert(sizeof(RegistroStatusErro) == 804, "hosts read 804 bytes");

extern RegistroStatusErro StatusErro;

// The only codes ever written: the transport's outcome.
inline constexpr std::int32_t kCodigoSucesso = 0;
inline constexpr std::int32_t kCodigoFalhaPorta = 1;
inline constexpr std::int32_t kCodigoTempoEsgotado = 0x8000;
inline constexpr std::int32_t kCodigoFalhaEscrita = 0x8001;

inline constexpr char kMensagemFalhaPorta[] =
    "Erro ao tentar abrir a porta de comunicacao!!";
inline constexpr char kMensagemTempoEsgotado[] =
    "Timeout na comunica\xe7\xe3o com o equipamento.";

// Clears the whole message area, then copies at most 799 characters of
// `mensagem` (a null message leaves it empty).
void DefineMensagemStatus(const char* mensagem);

// Sets the code and the message together.
void DefineStatus(std::int32_t codigo, const char* mensagem);
