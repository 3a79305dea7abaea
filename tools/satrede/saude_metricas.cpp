// GET <base>/saude (JSON) and GET /metrics (the Prometheus text format).
#include <nlohmann/json.hpp>
#include <sstream>

#include "metricas_cadeia.h"
#include "plataforma/plataforma.h"
#include "servidor.h"

namespace satrede {
namespace {

// For label values: the text goes through ParaUtf8 first, then ValorRotulo, before it is put
// between the quotes of a label.
std::string Valor(const std::string& t) {
  return ValorRotulo(ParaUtf8(t, "UTF-8"));
}

// Writes one histogram family for the devices in s; h picks which Histograma member to read, so
// duration and queue wait share this code. HELP and TYPE come once, ahead of the loop, as the text
// format wants them once per metric name.
void Histogramas(std::ostringstream& o, const char* nome, const char* ajuda,
                 const Servico& s, Histograma Dispositivo::*h) {
  o << "# HELP " << nome << " " << ajuda << "\n# TYPE " << nome
    << " histogram\n";
  for (const auto& d : s.dispositivos) {
    const Histograma& x = (*d).*h;
    const std::string base = "base=\"" + Valor(d->cfg.base) + "\"";
    // Prometheus buckets are cumulative: each le counts the observations up to its bound. Nothing
    // is summed here, so contagens must already hold cumulative counts, with one element for each
    // bound in kFaixas.
    for (size_t i = 0; i < std::size(kFaixas); ++i)
      o << nome << "_bucket{" << base << ",le=\"" << kFaixas[i] << "\"} "
        << x.contagens[i] << "\n";
    // The +Inf bucket and _count must be equal in the format, so both come from total.
    o << nome << "_bucket{" << base << ",le=\"+Inf\"} " << x.total << "\n";
    o << nome << "_sum{" << base << "} " << x.soma << "\n";
    o << nome << "_count{" << base << "} " << x.total << "\n";
  }
}

}  // namespace

// The name found by MapeiaPortas or configured wins over the number; porta 3 alone gives COM3.
// With neither, the text says the port is searched for automatically.
std::string NomeDaPorta(const Dispositivo& d) {
  if (!d.cfg.nomePorta.empty()) return d.cfg.nomePorta;
  if (d.cfg.porta) return "COM" + std::to_string(*d.cfg.porta);
  return "busca autom\xc3\xa1tica";
}

std::string TextoSaude(const Servico& s, const Dispositivo& d) {
  using nlohmann::ordered_json;
  // The ordered variant keeps the keys in the order they are assigned below, so the answer's
  // layout follows this code.
  ordered_json j;
  j["base"] = d.cfg.base;
  j["serie"] = d.serie;
  j["porta"] = NomeDaPorta(d);
  j["ativo"] = d.ativo;
  // Null until a time of answer is recorded, so a client can tell no answer yet from an old one.
  j["ultima_resposta"] =
      d.ultimaHora.empty()
          ? ordered_json(nullptr)
          : ordered_json{{"hora", d.ultimaHora}, {"codigo", d.ultimoCodigo}};
  j["fila"] = d.Ocupacao();
  if (d.status) {
    const auto& c = d.status->campos;
    // at throws on an absent name. LeStatus fills the whole set of names before it returns a
    // status, so a name used here must also be in its kNomes.
    auto campo = [&](const char* n) { return c.at(n); };
    ordered_json st{{"hora", d.status->hora},
                    {"memoria_total", campo("MT_TOTAL")},
                    {"memoria_usada", campo("MT_USADA")},
                    {"certificado_emissao", campo("CERT_EMISSAO")},
                    {"certificado_vencimento", campo("CERT_VENCIMENTO")},
                    {"ultima_transmissao", campo("DH_ULTIMA")},
                    {"estado_operacao", campo("ESTADO_OPERACAO")}};
    // Null means the date could not be read; a number below zero means the certificate has
    // expired.
    st["certificado_dias"] = d.status->diasCertificado
                                 ? ordered_json(*d.status->diasCertificado)
                                 : ordered_json(nullptr);
    st["diferenca_relogio_s"] = d.status->diferencaRelogioS
                                    ? ordered_json(*d.status->diferencaRelogioS)
                                    : ordered_json(nullptr);
    j["status"] = st;
  } else {
    j["status"] = nullptr;
  }
  (void)s;
  return j.dump();
}

// Each metric has its own loop over the devices, because the format wants the lines of one metric
// kept together; a single loop over devices would interleave them.
std::string TextoMetricas(const Servico& s) {
  std::ostringstream o;
  o << "# HELP satrede_comandos_total Comandos enviados ao SAT, por "
       "fun\xc3\xa7\xc3\xa3o e c\xc3\xb3"
       "digo de resultado.\n"
       "# TYPE satrede_comandos_total counter\n";
  // comandos is keyed by function and result code, so a pair has no line until it is first
  // counted.
  for (const auto& d : s.dispositivos)
    for (const auto& [chave, n] : d->comandos)
      o << "satrede_comandos_total{base=\"" << Valor(d->cfg.base)
        << "\",funcao=\"" << Valor(chave.first) << "\",codigo=\""
        << Valor(chave.second) << "\"} " << n << "\n";
  Histogramas(o, "satrede_duracao_segundos",
              "Dura\xc3\xa7\xc3\xa3o de cada comando no SAT.", s,
              &Dispositivo::duracao);
  Histogramas(o, "satrede_espera_fila_segundos",
              "Espera de cada comando na fila do SAT.", s,
              &Dispositivo::espera);
  o << "# HELP satrede_dispositivo_ativo 1 quando o \xc3\xbaltimo comando teve "
       "resposta do SAT.\n# TYPE satrede_dispositivo_ativo gauge\n";
  for (const auto& d : s.dispositivos)
    o << "satrede_dispositivo_ativo{base=\"" << Valor(d->cfg.base)
      << "\",serie=\"" << Valor(d->serie) << "\"} " << (d->ativo ? 1 : 0)
      << "\n";
  o << "# HELP satrede_fila Comandos na fila ou em curso.\n"
       "# TYPE satrede_fila gauge\n";
  for (const auto& d : s.dispositivos)
    o << "satrede_fila{base=\"" << Valor(d->cfg.base) << "\"} " << d->Ocupacao()
      << "\n";
  o << "# HELP satrede_certificado_dias Dias at\xc3\xa9 o vencimento do "
       "certificado do SAT.\n# TYPE satrede_certificado_dias gauge\n";
  // A device without a reading gets no line. Writing 0 would look like a certificate that expires
  // today and could set off an alert.
  for (const auto& d : s.dispositivos)
    if (d->status && d->status->diasCertificado)
      o << "satrede_certificado_dias{base=\"" << Valor(d->cfg.base) << "\"} "
        << *d->status->diasCertificado << "\n";
  MetricasDoStatus(o, s);
  MetricasDosCaixas(o, s);
  return o.str();
}

}  // namespace satrede
