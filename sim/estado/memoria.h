// What the device keeps between commands, and between runs when it has a
// state file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <optional>
#include <string>

namespace satsim {

// Replies kept for ConsultarNumeroSessao: the last 100 sessions, and no more
// than 16 MiB of reply text (the oldest go first; the newest always stays).
inline constexpr size_t kSessoesGuardadas = 100;
inline constexpr size_t kBytesSessoesGuardadas = 16u << 20;
// Lines of the event log that ExtrairLogs hands out: the last 10000.
inline constexpr size_t kEventosGuardados = 10000;

enum class Ativacao {
  naoAtivado,
  aguardaCertificado,  // AtivarSAT for an ICP-Brasil certificate done
  ativado,
};

struct VendaAutorizada {
  uint32_t numeroCFe = 0;
  std::string chave;  // 44 digits
  std::string xml;    // the authorised CF-e
  std::string total;
  std::string cpfCnpj;
  std::string timeStamp;
  std::time_t instante = 0;  // the emission, for the cancellation deadline
  bool cancelada = false;
};

struct CancelamentoAutorizado {
  std::string chave;           // the CFeCanc's own key
  std::string chaveCancelada;  // the sale's
  std::string xml;
  std::string timeStamp;
};

// The network as ConfigurarInterfaceDeRede last set it. Under DHCP the
// addresses are empty: the device reports its own picks.
struct RedeSat {
  std::string tipoInter = "ETHE";
  std::string tipoLan = "DHCP";
  std::string ip;
  std::string mascara;
  std::string gateway;
  std::string dns1;
  std::string dns2;
};

struct SessaoGuardada {
  std::string sessao;    // the request's first field
  std::string resposta;  // the reply as its host got it
};

struct MemoriaSat {
  Ativacao ativacao = Ativacao::ativado;
  bool bloqueado = false;  // by the taxpayer (ESTADO_OPERACAO 2)
  std::string codigoAtivacao;
  int codigoUf = 35;
  std::string cnpjContribuinte;
  std::string cnpjsAssinatura;  // AssociarAssinatura's two CNPJs
  std::string assinaturaAc;
  std::string certificadoEmissao;  // AAAAMMDD; empty before activation
  std::string certificadoVencimento;
  RedeSat rede;
  uint32_t proximoCFe = 1;  // sales and cancellations share the sequence
  uint32_t proximoTeste = 1;
  std::string primeiraChave;  // of the CF-e emitted; empty while none
  std::string ultimaChave;
  std::string dataHoraUltimoCFe;  // AAAAMMDDHHMMSS
  std::optional<VendaAutorizada> ultimaVenda;
  std::optional<CancelamentoAutorizado> ultimoCancelamento;
  std::deque<SessaoGuardada> sessoes;  // oldest first
  std::optional<std::string> ultimaSessaoFiscal;
  std::deque<std::string> eventos;  // oldest first, without line breaks
};

}  // namespace satsim
