#include "sim/dispositivo.h"

#include <map>

#include "sim/data_hora.h"
#include "sim/requisicao.h"
#include "sim/textos.h"

namespace satsim {

namespace {

constexpr std::time_t kUmDia = 24 * 60 * 60;

std::vector<uint8_t> Bytes(const std::string& texto) {
  return std::vector<uint8_t>(texto.begin(), texto.end());
}

// A locally administered MAC made of the serial's last six digits.
std::string EnderecoMac(const std::string& serie) {
  std::string d = serie.size() > 6 ? serie.substr(serie.size() - 6) : serie;
  d.insert(0, 6 - d.size(), '0');
  return "02:53:41:" + d.substr(0, 2) + ":" + d.substr(2, 2) + ":" +
         d.substr(4, 2);
}

}  // namespace

std::string FamiliaComando(const std::string& comando) {
  static const std::map<std::string, std::string> kFamilias = {
      {"AtivarSAT", "04"},
      {"ComunicarCertificadoICPBRASIL", "05"},
      {"EnviarDadosVenda", "06"},
      {"CancelarUltimaVenda", "07"},
      {"ConsultarSAT", "08"},
      {"TesteFimAFim", "09"},
      {"ConsultarStatusOperacional", "10"},
      {"ConsultarNumeroSessao", "11"},
      {"ConfigurarInterfaceDeRede", "12"},
      {"AssociarAssinatura", "13"},
      {"AtualizarSoftwareSAT", "14"},
      {"ExtrairLogs", "15"},
      {"BloquearSAT", "16"},
      {"DesbloquearSAT", "17"},
      {"TrocarCodigoDeAtivacaoSAT", "18"},
      {"TrocarCodigoDeAtivacao", "18"},
  };
  const auto f = kFamilias.find(comando);
  return f == kFamilias.end() ? std::string() : f->second;
}

Dispositivo::Dispositivo(ConfiguracaoDispositivo configuracao)
    : config_(std::move(configuracao)) {
  uint32_t semente = config_.semente;
  if (semente == 0) semente = std::random_device{}();
  aleatorio_.seed(semente);
}

std::time_t Dispositivo::Agora() const {
  return config_.relogio ? config_.relogio() : std::time(nullptr);
}

std::vector<uint8_t> Dispositivo::Responde(std::span<const uint8_t> carga) {
  const RequisicaoSat r = LeRequisicao(carga);
  const std::string parametros(r.parametros.begin(), r.parametros.end());
  if (r.comando == "ConsultarSAT")
    return Bytes(r.sessao + "|" + kCodigoSatEmOperacao + "|" +
                 kMensagemSatEmOperacao + "|" + kSemCodigoSefaz + "|");
  if (r.comando == "ConsultarStatusOperacional")
    return Bytes(RespondeStatus(r.sessao, parametros));
  if (r.comando == "EnviarDadosVenda")
    return RespondeVenda(r.sessao, r.parametros);

  const std::string familia = FamiliaComando(r.comando);
  const std::string codigo =
      familia.empty() ? kCodigoSemFamilia : familia + "099";
  return Bytes(JuntaCampos(
      {r.sessao, codigo, kMensagemComandoInvalido, kSemCodigoSefaz, ""}));
}

std::string Dispositivo::RespondeStatus(const std::string& sessao,
                                        const std::string& codigo) const {
  if (codigo != config_.codigoAtivacao)
    return JuntaCampos({sessao, kCodigoStatusAtivacaoInvalida,
                        kMensagemStatusAtivacaoInvalida, kSemCodigoSefaz, ""});
  const std::time_t agora = Agora();
  const bool ativado = config_.estado != EstadoDispositivo::naoAtivado;
  // Keys are 44 zeros while there is none.
  const std::string semChave(44, '0');
  const std::string ultimaChave = ultimaVenda_ ? ultimaVenda_->chave : semChave;
  const std::string primeiraChave =
      primeiraChave_.empty() ? semChave : primeiraChave_;
  const std::string dataCfe = ultimaVenda_ ? ultimaVenda_->timeStamp : "";
  const std::string emissaoCertificado =
      ativado ? FormataDataHora(agora - 365 * kUmDia).data : "";
  const std::string vencimentoCertificado =
      ativado ? FormataDataHora(agora + 4 * 365 * kUmDia).data : "";
  const char* estadoOperacao =
      config_.estado == EstadoDispositivo::bloqueado ? "2" : "0";
  return JuntaCampos({sessao,
                      kCodigoStatusSucesso,
                      kMensagemStatusSucesso,
                      kSemCodigoSefaz,
                      "",
                      config_.numeroSerie,
                      "DHCP",
                      "192.168.0.10",
                      EnderecoMac(config_.numeroSerie),
                      "255.255.255.0",
                      "192.168.0.1",
                      "8.8.8.8",
                      "8.8.4.4",
                      "CONECTADO",
                      "ALTO",
                      "4 GB",
                      "12 MB",
                      FormataDataHora(agora).timeStamp,
                      "01.00.00",
                      "00.08",
                      ultimaChave,
                      primeiraChave,
                      ultimaChave,
                      dataCfe,
                      FormataDataHora(agora).timeStamp,
                      emissaoCertificado,
                      vencimentoCertificado,
                      estadoOperacao});
}

std::vector<uint8_t> Dispositivo::RespondeVenda(
    const std::string& sessao, std::span<const uint8_t> parametros) {
  ContextoVenda contexto;
  contexto.codigoAtivacao = config_.codigoAtivacao;
  contexto.estado = config_.estado;
  contexto.emissao.numeroSerie = config_.numeroSerie;
  contexto.emissao.numeroCFe = proximoCFe_;
  contexto.emissao.instante = Agora();
  contexto.emissao.codigoNumerico =
      std::uniform_int_distribution<uint32_t>(0, 999999)(aleatorio_);
  contexto.emissao.aleatorio = &aleatorio_;
  ResultadoVenda r = ProcessaVenda(sessao, parametros, contexto);
  if (r.autorizada) {
    proximoCFe_ = proximoCFe_ % 999999 + 1;
    if (primeiraChave_.empty()) primeiraChave_ = r.autorizada->chave;
    ultimaVenda_ = std::move(r.autorizada);
  }
  return std::move(r.resposta);
}

}  // namespace satsim
