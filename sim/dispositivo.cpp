/*
 * Runs one simulated device: each request is decoded, matched by name against a table of commands
 * and passed to its handler, whose reply becomes the bytes for the line. Handlers work on the
 * device's own memory through a context; Responde then adds the log entry, keeps the session and
 * saves the state file, in that order, so the file holds both. The constructor builds a starting
 * memory from the configuration, and AbreEstado replaces it with the saved one when the file
 * exists. Configured overrides are applied on top of either.
 */
#include "sim/dispositivo.h"

#include <array>
#include <exception>

#include "sim/comandos/comandos.h"
#include "sim/comandos/venda.h"
#include "sim/documentos/certificado_der.h"
#include "sim/documentos/data_hora.h"
#include "sim/estado/arquivo_estado.h"
#include "sim/estado/eventos.h"
#include "sim/estado/sessoes.h"
#include "sim/linha/requisicao.h"
#include "sim/plataforma/relogio.h"

namespace satsim {

namespace {

using Tratador = Resposta (*)(const Pedido&, ContextoComando&);

struct ComandoSat {
  std::string_view nome;
  std::string_view familia;
  Tratador tratador;
  // Its reply is kept for ConsultarNumeroSessao (the two queries of kept
  // replies are not).
  bool guarda = true;
};

// Names match exactly, case included. The array size must equal the number of rows: a larger one
// would add a row with an empty name and a null handler, which an empty command name would match.
constexpr std::array<ComandoSat, 16> kComandos = {{
    {"AtivarSAT", "04", AtivaSat},
    {"ComunicarCertificadoICPBRASIL", "05", ComunicaCertificadoIcpBrasil},
    {"EnviarDadosVenda", "06", EnviaDadosVenda},
    {"CancelarUltimaVenda", "07", CancelaUltimaVenda},
    {"ConsultarSAT", "08", ConsultaSat},
    {"TesteFimAFim", "09", TestaFimAFim},
    {"ConsultarStatusOperacional", "10", ConsultaStatusOperacional},
    {"ConsultarNumeroSessao", "11", ConsultaNumeroSessao, false},
    {"ConfigurarInterfaceDeRede", "12", ConfiguraInterfaceDeRede},
    {"AssociarAssinatura", "13", AssociaAssinatura},
    {"AtualizarSoftwareSAT", "14", AtualizaSoftwareSat},
    {"ExtrairLogs", "15", ExtraiLogs},
    {"BloquearSAT", "16", BloqueiaSat},
    {"DesbloquearSAT", "17", DesbloqueiaSat},
    {"TrocarCodigoDeAtivacaoSAT", "18", TrocaCodigoDeAtivacao},
    {"ConsultarUltimaSessaoFiscal", "19", ConsultaUltimaSessaoFiscal, false},
}};

const ComandoSat* AchaComando(std::string_view nome) {
  for (const ComandoSat& c : kComandos)
    if (c.nome == nome) return &c;
  return nullptr;
}

// Reached only for names outside kComandos, so the one family found here is that of
// "TrocarCodigoDeAtivacao", answered 18099; other names get 99999.
Resposta ComandoInvalido(const std::string& sessao, const std::string& nome) {
  const std::string familia = FamiliaComando(nome);
  const std::string codigo =
      familia.empty() ? kCodigoSemFamilia : familia + "099";
  return RespostaPadrao(sessao, {codigo, kMensagemComandoInvalido});
}

// The second field of a reply: its result code.
std::string_view CodigoResultado(std::string_view texto) {
  // In "123456|10000|..." the bars are at 6 and 12, so five characters from 7 are taken: "10000".
  // With no bar the code is empty.
  const size_t a = texto.find('|');
  if (a == std::string_view::npos) return {};
  const size_t b = texto.find('|', a + 1);
  return texto.substr(a + 1, b == std::string_view::npos ? b : b - a - 1);
}

// A refusal's message as its log line gives it: the rejection code and the
// message of the fiscal layouts (sale, cancellation, association), the
// message of the standard one.
std::string MotivoRecusa(std::string_view texto, std::string_view familia) {
  std::vector<std::string_view> campos;
  for (size_t de = 0; campos.size() < 5;) {
    const size_t barra = texto.find('|', de);
    // On the last field barra is npos, and substr cuts the oversized length at the end of the
    // text.
    campos.push_back(texto.substr(de, barra - de));
    if (barra == std::string_view::npos) break;
    de = barra + 1;
  }
  const bool fiscal = familia == "06" || familia == "07" || familia == "13";
  if (fiscal && campos.size() > 3)
    return std::string(campos[2]) + " " + std::string(campos[3]);
  return campos.size() > 2 ? std::string(campos[2]) : std::string();
}

MemoriaSat MemoriaInicial(const ConfiguracaoDispositivo& c) {
  MemoriaSat m;
  m.contribuinte = c.contribuinte;
  m.codigoUf = c.codigoUf;
  // The early return leaves such a device without activation code, association or certificate
  // dates; the taxpayer's IE stays only if it was given explicitly.
  if (c.estado == EstadoDispositivo::naoAtivado) {
    m.ativacao = Ativacao::naoAtivado;
    m.contribuinte.cnpj.clear();
    if (!c.ieInformada) m.contribuinte.ie.clear();
    return m;
  }
  m.ativacao = Ativacao::ativado;
  m.cnpjsAssinatura = c.cnpjSoftwareHouse + c.contribuinte.cnpj;
  m.assinaturaAc = c.assinaturaAc;
  // A blocked device is an activated one with this flag set, so it has a code and an association
  // too.
  m.bloqueado = c.estado == EstadoDispositivo::bloqueado;
  m.codigoAtivacao = c.codigoAtivacao;
  const ValidadeCertificado v = ValidadeCertificadoDispositivo();
  m.certificadoEmissao = v.emissao;
  m.certificadoVencimento = v.vencimento;
  return m;
}

}  // namespace

std::string FamiliaComando(const std::string& comando) {
  if (const ComandoSat* c = AchaComando(comando))
    return std::string(c->familia);
  // The export's own name, which the device does not take.
  if (comando == "TrocarCodigoDeAtivacao") return "18";
  return {};
}

bool ComandoDoSat(std::string_view comando) {
  return AchaComando(comando) != nullptr;
}

Dispositivo::Dispositivo(ConfiguracaoDispositivo configuracao)
    : config_(std::move(configuracao)) {
  // Runs parallel to config_.recusas, index by index: a positive count is the uses left, -1 means
  // no limit, and 0, reached only by counting down, means spent.
  for (const RecusaForcada& r : config_.recusas)
    recusasRestantes_.push_back(r.vezes > 0 ? r.vezes : -1);
  uint32_t semente = config_.semente;
  if (semente == 0) semente = std::random_device{}();
  aleatorio_.seed(semente);
  memoria_ = MemoriaInicial(config_);
  // After MemoriaInicial, which replaces the whole memory, and before the first log entry, whose
  // time includes the clock offset set here.
  AplicaAjustes();
  RegistraInicio(memoria_, Agora(), config_.numeroSerie);
  RegistraIdentificacao();
}

void Dispositivo::RegistraIdentificacao() {
  if (!config_.identificacao.empty())
    RegistraEvento(memoria_, Agora(), kNivelInfo, config_.identificacao);
}

Instante Dispositivo::Agora() const {
  return (config_.relogio ? config_.relogio() : RelogioSistema()) +
         memoria_.desvioRelogioS;
}

void Dispositivo::AplicaAjustes() {
  // The offset comes first because Agora() below adds it. With diasSemSefaz at 10, the last
  // contact is put 864000 seconds before the device's present time.
  if (config_.desvioRelogioS) memoria_.desvioRelogioS = *config_.desvioRelogioS;
  if (config_.estadoRede) memoria_.estadoRede = *config_.estadoRede;
  if (config_.memoriaUsada) memoria_.memoriaUsada = *config_.memoriaUsada;
  if (config_.diasSemSefaz)
    memoria_.ultimaSefaz =
        FormataDataHora(Agora() - Instante{*config_.diasSemSefaz} * 86400)
            .timeStamp;
}

bool Dispositivo::LeOuCriaEstado(bool* lido, std::string* erro) {
  *lido = false;
  if (config_.arquivoEstado.empty()) return true;
  bool existe = false;
  // Read into a separate object, so a failed read leaves the current memory as it was.
  MemoriaSat lida;
  if (!LeArquivoEstado(config_.arquivoEstado, config_.numeroSerie, &lida,
                       &existe, erro))
    return false;
  // A first run writes the memory built so far, its opening log entries included, and leaves *lido
  // false.
  if (!existe)
    return GravaArquivoEstado(config_.arquivoEstado, config_.numeroSerie,
                              memoria_, erro);
  memoria_ = std::move(lida);
  // Again, because the loaded memory has just overwritten the configured values.
  AplicaAjustes();
  *lido = true;
  return true;
}

bool Dispositivo::AbreEstado(std::string* erro) {
  bool lido = false;
  if (!LeOuCriaEstado(&lido, erro)) return false;
  if (lido) {
    // A device's log is never empty.
    if (memoria_.eventos.empty())
      RegistraInicio(memoria_, Agora(), config_.numeroSerie);
    // The entry made by the constructor went away with the memory the file replaced. This one
    // reaches the file at the next Grava.
    RegistraIdentificacao();
  }
  return true;
}

// Adds no log entries, unlike AbreEstado, since the device is not starting.
bool Dispositivo::RecarregaEstado(std::string* erro) {
  bool lido = false;
  return LeOuCriaEstado(&lido, erro);
}

const RecusaForcada* Dispositivo::RecusaDevida(const std::string& comando) {
  for (size_t i = 0; i < config_.recusas.size(); ++i) {
    // The first entry with uses left wins: with counts 2 and 1 for one command, requests one and
    // two get the first entry, the third gets the second, and the fourth reaches the handler.
    if (config_.recusas[i].comando != comando || recusasRestantes_[i] == 0)
      continue;
    if (recusasRestantes_[i] > 0) --recusasRestantes_[i];
    return &config_.recusas[i];
  }
  return nullptr;
}

std::vector<uint8_t> Dispositivo::Responde(std::span<const uint8_t> carga) {
  const RequisicaoSat r = LeRequisicao(carga);
  // The time is read once, so the handler and the log entry share the same instant.
  ContextoComando contexto{config_, memoria_, aleatorio_, Agora()};
  const Pedido pedido{r.sessao, r.parametros};
  const ComandoSat* comando = AchaComando(r.comando);
  Resposta resposta;
  // A forced refusal takes the handler's place: no activation code is checked and the handler
  // changes nothing in memory. Unknown commands use up no refusal.
  if (const RecusaForcada* f = comando ? RecusaDevida(r.comando) : nullptr) {
    // In the command's own refusal layout: six fields for the sale and the
    // cancellation, the standard five for the rest.
    const ResultadoSat resultado{f->codigo, MensagemDoCodigo(f->codigo)};
    resposta = comando->familia == "06" || comando->familia == "07"
                   ? RecusaFiscal(r.sessao, resultado, false)
                   : RespostaPadrao(r.sessao, resultado);
  } else if (comando == nullptr) {
    resposta = ComandoInvalido(r.sessao, r.comando);
  } else {
    // Whatever a handler meets (memory exhausted by a request, a fault of
    // its own), the device answers and goes on serving.
    try {
      resposta = comando->tratador(pedido, contexto);
    } catch (const std::exception&) {
      // ResultadoSat holds only views, so this string must outlive the call that builds the reply.
      const std::string codigo = std::string(comando->familia) + "099";
      const ResultadoSat erro{codigo, kMensagemErroDesconhecido};
      resposta = comando->familia == "06" || comando->familia == "07"
                     ? RecusaFiscal(r.sessao, erro, false)
                     : RespostaPadrao(r.sessao, erro);
    }
  }
  // The free text at the end of ConsultarSAT's reply names what answers.
  if (r.comando == "ConsultarSAT" && !config_.identificacao.empty() &&
      !resposta.host.empty() && resposta.host.back() == '|') {
    // Added before the reply is logged and stored, so a later ConsultarNumeroSessao repeats it;
    // the line is rebuilt to match the host's text.
    resposta.host += config_.identificacao;
    resposta.linha.assign(resposta.host.begin(), resposta.host.end());
  }
  RegistraComando(
      memoria_, contexto.agora, r.sessao, r.comando,
      resposta.silencio ? "sem resposta" : CodigoResultado(resposta.host),
      MotivoRecusa(resposta.host,
                   comando ? comando->familia : std::string_view{}));
  // Forced refusals and handler errors are kept as well. Leaving out the two queries stops them
  // from replacing the stored reply they look up.
  if (!resposta.silencio && comando != nullptr && comando->guarda)
    GuardaSessao(memoria_, r.sessao, resposta.host);
  if (resposta.fiscal) memoria_.ultimaSessaoFiscal = resposta.host;
  // Saved before the reply is returned, so the host does not get an answer ahead of the attempt to
  // save its effects.
  Grava();
  return resposta.silencio ? std::vector<uint8_t>{} : std::move(resposta.linha);
}

void Dispositivo::Grava() {
  if (config_.arquivoEstado.empty()) return;
  // A failed write does not stop the reply; its text stays here until the next save clears it.
  erroGravacao_.clear();
  GravaArquivoEstado(config_.arquivoEstado, config_.numeroSerie, memoria_,
                     &erroGravacao_);
}

}  // namespace satsim
