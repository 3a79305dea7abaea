// What the device keeps between commands, and between runs when it has a
// state file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "sim/documentos/calendario.h"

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
  Instante instante = 0;  // the emission, for the cancellation deadline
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

// The taxpayer the device was activated for, as its CF-e name it.
struct Contribuinte {
  std::string cnpj;  // from AtivarSAT, or the device's options
  std::string ie;    // empty: the sale's IE is not checked
  std::string nome;
  std::string fantasia;
  std::string logradouro;
  std::string numero;
  std::string bairro;
  std::string municipio;
  std::string cep;
  std::string regimeTributario;  // cRegTrib: 1 Simples Nacional, 3 normal
};

// The development kit's taxpayer: the public test values SAT development
// kits and host libraries use.
inline Contribuinte ContribuinteDesenvolvimento() {
  Contribuinte c;
  c.cnpj = "08723218000186";
  c.ie = "149626224113";
  c.nome = "EMITENTE DE DESENVOLVIMENTO DO SAT LTDA";
  c.fantasia = "LOJA DE DESENVOLVIMENTO";
  c.logradouro = "RUA DOS TESTES";
  c.numero = "100";
  c.bairro = "CENTRO";
  c.municipio = "SAO PAULO";
  c.cep = "01001000";
  c.regimeTributario = "3";
  return c;
}
inline constexpr char kCnpjSoftwareHouseDesenvolvimento[] = "16716114000172";
inline constexpr char kAssinaturaAcDesenvolvimento[] =
    "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT";

struct SessaoGuardada {
  std::string sessao;    // the request's first field
  std::string resposta;  // the reply as its host got it
};

// The largest offset a device's clock may be set to: ten years either way.
inline constexpr long long kMaiorDesvioRelogioS = 10LL * 366 * 86400;

// A text a status field may carry as set: at most 40 printable characters,
// none of them '|'.
inline bool CampoDeStatus(std::string_view t) {
  if (t.size() > 40) return false;
  for (char c : t)
    if (static_cast<unsigned char>(c) < 0x20 || c == '|' || c == 0x7f)
      return false;
  return true;
}

struct MemoriaSat {
  Ativacao ativacao = Ativacao::ativado;
  bool bloqueado = false;  // by the taxpayer (ESTADO_OPERACAO 2)
  std::string codigoAtivacao;
  int codigoUf = 35;
  Contribuinte contribuinte;
  // AssociarAssinatura's two CNPJs (the software house's, then the
  // taxpayer's) and signAC; empty while the device is not associated.
  std::string cnpjsAssinatura;
  std::string assinaturaAc;
  std::string certificadoEmissao;  // AAAAMMDD; empty before activation
  std::string certificadoVencimento;
  // The certificate ComunicarCertificadoICPBRASIL last brought (DER in
  // Base64), kept only: the device signs with its own.
  std::string certificadoIcpBrasil;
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
  // Set by the device's settings; empty or 0, the device as it always was:
  // SEFAZ reached just now, CONECTADO, the memory used growing with the
  // documents, the clock right.
  std::string ultimaSefaz;   // AAAAMMDDHHMMSS on the device's clock
  std::string estadoRede;    // STATUS_LAN
  std::string memoriaUsada;  // MT_USADA
  long long desvioRelogioS = 0;
};

}  // namespace satsim
