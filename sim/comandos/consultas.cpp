// ConsultarSAT and ConsultarStatusOperacional.
#include <string>

#include "sim/comandos/comandos.h"
#include "sim/documentos/data_hora.h"

namespace satsim {

namespace {

// A locally administered MAC made of the serial's last six digits.
std::string EnderecoMac(const std::string& serie) {
  std::string d = serie.size() > 6 ? serie.substr(serie.size() - 6) : serie;
  // A shorter serial gets leading zeros so that all three pairs below exist: "42" becomes "000042"
  // and the address ends in 00:00:42.
  d.insert(0, 6 - d.size(), '0');
  return "02:53:41:" + d.substr(0, 2) + ":" + d.substr(2, 2) + ":" +
         d.substr(4, 2);
}

std::string OuZeros(const std::string& chave) {
  return chave.empty() ? std::string(44, '0') : chave;
}

}  // namespace

// Reads neither the parameters nor the memory, so it answers without a code whatever state the
// device is in.
Resposta ConsultaSat(const Pedido& p, ContextoComando&) {
  return RespostaPadrao(p.sessao, kSatEmOperacao);
}

Resposta ConsultaStatusOperacional(const Pedido& p, ContextoComando& c) {
  const ConfiguracaoDispositivo& config = c.config;
  // Decided before the code is checked, so even a wrong code gets silence; Responde still logs the
  // command but stores no session.
  if (config.status == ModoStatus::mudo) {
    Resposta r;
    r.silencio = true;
    return r;
  }
  if (config.status == ModoStatus::erro)
    return RespostaPadrao(p.sessao,
                          {config.codigoStatus, kMensagemErroDesconhecido});
  const std::string codigo(p.parametros.begin(), p.parametros.end());
  // Not RecusaAcesso: a device not yet activated also reports its status, and then no code is
  // compared.
  if (const auto recusa = RecusaCodigo(c, "10", codigo))
    return RespostaPadrao(p.sessao, *recusa);

  const MemoriaSat& m = c.memoria;
  // Under DHCP the device reports the addresses it was given, its own picks.
  const RedeSat& rede = m.rede;
  const bool fixo = rede.tipoLan == "IPFIX";
  const std::string agora = FormataDataHora(c.agora).timeStamp;
  // A text set in memory wins; otherwise each full thousand of CF-e numbers adds 1 MB: proximoCFe
  // at 2500 gives 12 + 2, "14 MB".
  const std::string usada =
      !m.memoriaUsada.empty()
          ? m.memoriaUsada
          : std::to_string(12 + m.proximoCFe / 1000) + " MB";
  // Hosts read these fields by position, so their order is fixed. The list holds views, some into
  // temporary strings that live only until this return expression ends.
  return RespostaPadrao(
      p.sessao, kStatusSucesso,
      {config.status == ModoStatus::semSerie ? "" : config.numeroSerie,
       rede.tipoLan,
       fixo ? rede.ip : "192.168.0.10",
       EnderecoMac(config.numeroSerie),
       fixo ? rede.mascara : "255.255.255.0",
       fixo ? rede.gateway : "192.168.0.1",
       fixo ? rede.dns1 : "8.8.8.8",
       fixo ? rede.dns2 : "8.8.4.4",
       m.estadoRede.empty() ? std::string("CONECTADO") : m.estadoRede,
       "ALTO",
       "4 GB",
       usada,
       agora,
       "01.00.00",
       "00.08",
       OuZeros(m.ultimaChave),
       OuZeros(m.primeiraChave),
       OuZeros(m.ultimaChave),
       m.dataHoraUltimoCFe,
       m.ultimaSefaz.empty() ? agora : m.ultimaSefaz,
       m.certificadoEmissao,
       m.certificadoVencimento,
       m.bloqueado ? "2" : "0"});
}

}  // namespace satsim
