// The status page's files by path, and the JSON it refreshes itself from.
#include <nlohmann/json.hpp>

#include "dispositivos.h"
#include "pagina/pagina.h"
#include "servidor.h"

namespace satrede {
namespace {

using nlohmann::ordered_json;

// Null tells the page that a value is unknown, which 0 would hide.
ordered_json OuNulo(const std::optional<long long>& v) {
  return v ? ordered_json(*v) : ordered_json(nullptr);
}

ordered_json Status(const StatusDispositivo& st) {
  const auto& c = st.campos;
  ordered_json j;
  j["hora"] = st.hora;
  j["sefaz_idade_s"] = OuNulo(IdadeSefaz(st, Relogio::now()));
  j["certificado_dias"] = OuNulo(st.diasCertificado);
  j["memoria_usada"] =
      st.memoriaUsada ? ordered_json(*st.memoriaUsada) : ordered_json(nullptr);
  // at() needs its key to exist, so a StatusDispositivo must reach here with MT_USADA, MT_TOTAL
  // and STATUS_LAN already in campos.
  j["memoria_texto"] = c.at("MT_USADA") + " de " + c.at("MT_TOTAL");
  j["relogio_diferenca_s"] = OuNulo(st.diferencaRelogioS);
  j["estado_operacao"] = st.estadoOperacao ? ordered_json(*st.estadoOperacao)
                                           : ordered_json(nullptr);
  j["rede"] = c.at("STATUS_LAN");
  return j;
}

// The last hour, oldest minute first; a minute with no command is zeros.
ordered_json Hora(const Atividade& a, int64_t agoraUtc) {
  // Rounds down for times before 1970 too, where plain division would round towards zero: -1 gives
  // minute -1, not 0.
  const int64_t agora = agoraUtc >= 0 ? agoraUtc / 60 : (agoraUtc - 59) / 60;
  ordered_json minutos = ordered_json::array();
  for (int64_t m = agora - 59; m <= agora; ++m) {
    // The minutes are a ring of 60 slots indexed by minute modulo 60. Adding 60 before the second
    // modulo keeps the index in 0 to 59 for a negative minute: -1 lands in slot 59.
    const Minuto& x = a.minutos[static_cast<size_t>(((m % 60) + 60) % 60)];
    // A slot keeps its old contents until it is used again: minutes 65 and 125 share slot 5.
    // Unless the slot is stamped with the minute wanted, its figures belong to another hour and
    // are shown as zeros.
    const bool deste = x.minuto == m;
    ordered_json j;
    j["inicio_utc"] = m * 60;
    j["comandos"] = deste ? x.comandos : 0;
    j["duracao_p50_s"] = deste ? Quantil(x.duracao.data(), 0.5) : 0;
    j["duracao_p95_s"] = deste ? Quantil(x.duracao.data(), 0.95) : 0;
    j["espera_p50_s"] = deste ? Quantil(x.espera.data(), 0.5) : 0;
    j["espera_p95_s"] = deste ? Quantil(x.espera.data(), 0.95) : 0;
    minutos.push_back(std::move(j));
  }
  return minutos;
}

ordered_json Caixas(const Atividade& a, int64_t hoje) {
  ordered_json caixas = ordered_json::array();
  for (const auto& [numero, c] : a.caixas) {
    ordered_json j;
    j["caixa"] = numero;
    j["ultima"] = c.ultimaFuncao.empty()
                      ? ordered_json(nullptr)
                      : ordered_json{{"funcao", c.ultimaFuncao},
                                     {"codigo", c.ultimoCodigo},
                                     {"mensagem", c.ultimaMensagem},
                                     {"hora", c.ultimaHora}};
    // The counters belong to the day in c.dia. A checkout idle since yesterday still holds
    // yesterday's counts, so they are reported as 0 without being changed.
    const bool deHoje = c.dia == hoje;
    j["comandos_hoje"] = deHoje ? c.comandosHoje : 0;
    j["falhas_hoje"] = deHoje ? c.falhasHoje : 0;
    caixas.push_back(std::move(j));
  }
  return caixas;
}

}  // namespace

const ArquivoPagina* ArquivoDaPagina(std::string_view caminho,
                                     std::string* tipo) {
  // Only these exact paths are served, so a request's path never serves as a file name. Even
  // "/pagina.html" gives null, as that file answers to "/" alone.
  static const std::pair<std::string_view, std::string_view> kRotas[] = {
      {"/", "pagina.html"},
      {"/pagina.css", "pagina.css"},
      {"/pagina.js", "pagina.js"}};
  static const std::pair<std::string_view, const char*> kTipos[] = {
      {".html", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"}};
  for (const auto& [rota, nome] : kRotas) {
    if (rota != caminho) continue;
    for (size_t i = 0; i < kNumeroArquivosPagina; ++i) {
      if (kArquivosPagina[i].nome != nome) continue;
      // The type follows from the file's ending, not from the path, since "/" has none. *tipo is
      // written only when a file is found.
      for (const auto& [fim, t] : kTipos)
        if (nome.size() > fim.size() &&
            nome.substr(nome.size() - fim.size()) == fim)
          *tipo = t;
      return &kArquivosPagina[i];
    }
  }
  return nullptr;
}

std::string TextoPainel(const Servico& s) {
  // Taken once for all devices, so their minute lists cover the same hour. The local time decides
  // which day is today for the checkouts; the UTC time picks the minutes.
  const Agora agora = AgoraDoSistema();
  ordered_json j;
  j["hora"] = HoraIso();
  j["aviso_sefaz_dias"] = s.cfg.avisoSefazDias;
  j["alarme_sefaz_dias"] = s.cfg.alarmeSefazDias;
  j["aviso_certificado_dias"] = kAvisoCertificadoDias;
  ordered_json dispositivos = ordered_json::array();
  for (const auto& d : s.dispositivos) {
    ordered_json x;
    x["base"] = d->cfg.base;
    x["serie"] = d->serie;
    x["porta"] = NomeDaPorta(*d);
    x["ativo"] = d->ativo;
    x["desde"] = d->atividade.desde.empty() ? ordered_json(nullptr)
                                            : ordered_json(d->atividade.desde);
    x["fila"] = d->Ocupacao();
    // Null until the device has a status, which also keeps Status from reading an empty one.
    x["status"] = d->status ? Status(*d->status) : ordered_json(nullptr);
    x["caixas"] = Caixas(d->atividade, DiaDeSegundos(agora.local));
    x["minutos"] = Hora(d->atividade, agora.utc);
    dispositivos.push_back(std::move(x));
  }
  j["dispositivos"] = std::move(dispositivos);
  // dump() throws on a string that isn't valid UTF-8, so device text such as ultimaMensagem must
  // be converted before it is stored.
  return j.dump();
}

}  // namespace satrede
