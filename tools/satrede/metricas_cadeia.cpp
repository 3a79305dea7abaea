/*
 * Appends Prometheus text to the caller's stream from what the service already holds for its
 * devices. MetricasDoStatus hands Medida one small function per gauge, and Medida writes the
 * header and asks that function for each device's value. MetricasDosCaixas writes its counters
 * directly, because they have more labels than the base. Both pass the base through ValorRotulo.
 */
#include "metricas_cadeia.h"

#include <cstdio>
#include <functional>

#include "dispositivos.h"

namespace satrede {
namespace {

// A sample's value: whole numbers whole (a time stamp in seconds keeps
// every digit), others to nine significant digits.
std::string Numero(double v) {
  char texto[32];
  // The range test comes first because casting a double that long long can't hold is undefined;
  // NaN fails it too and takes the other branch. Without the whole-number branch, 1712345678 would
  // come out as 1.71234568e+09 and lose its last digit.
  if (v > -1e15 && v < 1e15 &&
      v == static_cast<double>(static_cast<long long>(v)))
    std::snprintf(texto, sizeof texto, "%lld", static_cast<long long>(v));
  else
    std::snprintf(texto, sizeof texto, "%.9g", v);
  return texto;
}

// One gauge over the devices: its header, then a sample per device that
// has a value.
void Medida(std::ostringstream& o, const Servico& s, const char* nome,
            const char* ajuda,
            const std::function<std::optional<double>(const Dispositivo&)>& f) {
  o << "# HELP " << nome << " " << ajuda << "\n# TYPE " << nome << " gauge\n";
  // A device without a value gets no sample at all, so unknown is never shown as 0. The header is
  // written even when no device has one.
  for (const auto& d : s.dispositivos)
    if (const auto v = f(*d))
      o << nome << "{base=\"" << ValorRotulo(d->cfg.base) << "\"} "
        << Numero(*v) << "\n";
}

// Widens the integer readings to the double Medida expects, and keeps an empty one empty instead
// of turning it into 0.
template <class T>
std::optional<double> Opcional(const std::optional<T>& v) {
  return v ? std::optional<double>(static_cast<double>(*v)) : std::nullopt;
}

}  // namespace

std::string ValorRotulo(const std::string& t) {
  std::string r;
  for (char c : t) {
    if (c == '\\' || c == '"') r.push_back('\\');
    // A raw line break would end the sample in the middle of its label, so it becomes a backslash
    // and an n; the continue keeps the original character out.
    if (c == '\n') {
      r += "\\n";
      continue;
    }
    r.push_back(c);
  }
  return r;
}

void MetricasDoStatus(std::ostringstream& o, const Servico& s) {
  // Read once, so that the ages of all devices are measured against the same instant.
  const auto agora = Relogio::now();
  Medida(o, s, "satrede_sefaz_comunicacao_idade_segundos",
         "Tempo desde a \xc3\xbaltima comunica\xc3\xa7\xc3\xa3o do SAT com a "
         "SEFAZ, no rel\xc3\xb3gio do pr\xc3\xb3prio SAT (DH_ATUAL - "
         "DH_ULTIMA).",
         [&](const Dispositivo& d) {
           // Two ways to have no value: no status yet, or a status from which IdadeSefaz gives
           // none.
           return d.status ? Opcional(IdadeSefaz(*d.status, agora))
                           : std::nullopt;
         });
  Medida(
      o, s, "satrede_relogio_diferenca_segundos",
      "Rel\xc3\xb3gio do SAT menos o do servidor.", [](const Dispositivo& d) {
        return d.status ? Opcional(d.status->diferencaRelogioS) : std::nullopt;
      });
  Medida(o, s, "satrede_memoria_uso_razao",
         "Mem\xc3\xb3ria usada do SAT sobre a total (MT_USADA/MT_TOTAL).",
         [](const Dispositivo& d) {
           return d.status ? d.status->memoriaUsada : std::nullopt;
         });
  Medida(o, s, "satrede_bloqueado",
         "1 quando o SAT est\xc3\xa1 bloqueado (ESTADO_OPERACAO de 1 a 4).",
         [](const Dispositivo& d) -> std::optional<double> {
           // A missing state gives no sample, as 0 would claim the device is unblocked. Any state
           // other than 0 counts as blocked here.
           if (!d.status || !d.status->estadoOperacao) return std::nullopt;
           return *d.status->estadoOperacao != 0 ? 1 : 0;
         });
  Medida(o, s, "satrede_estado_operacao",
         "ESTADO_OPERACAO do SAT: 0 desbloqueado, 1 pela SEFAZ, 2 pelo "
         "contribuinte, 3 aut\xc3\xb4nomo, 4 para desbloqueio.",
         [](const Dispositivo& d) {
           return d.status ? Opcional(d.status->estadoOperacao) : std::nullopt;
         });
  Medida(o, s, "satrede_status_ultimo_sucesso_timestamp_seconds",
         "Quando o SAT respondeu ConsultarStatusOperacional com sucesso pela "
         "\xc3\xbaltima vez (segundos desde 1970, UTC).",
         [](const Dispositivo& d) {
           return d.status ? std::optional<double>(
                                 static_cast<double>(d.status->instanteUtc))
                           : std::nullopt;
         });
}

void MetricasDosCaixas(std::ostringstream& o, const Servico& s) {
  // The literal is split after \xb3 because a hexadecimal escape takes every hex digit that
  // follows, and the d of the next word is one. Joining the pieces would change the character.
  o << "# HELP satrede_caixa_falhas_total Vendas e cancelamentos de cada "
       "caixa sem resposta do SAT (c\xc3\xb3"
       "digo de transporte diferente de 0).\n"
       "# TYPE satrede_caixa_falhas_total counter\n";
  for (const auto& d : s.dispositivos)
    for (const auto& [caixa, c] : d->atividade.caixas)
      for (const auto& [funcao, f] : c.fiscal)
        o << "satrede_caixa_falhas_total{base=\"" << ValorRotulo(d->cfg.base)
          << "\",caixa=\"" << caixa << "\",funcao=\"" << funcao << "\"} "
          << f.falhas << "\n";
  o << "# HELP satrede_caixa_recusas_total Vendas e cancelamentos de cada "
       "caixa recusados pelo SAT, pelo c\xc3\xb3"
       "digo de resultado.\n"
       "# TYPE satrede_caixa_recusas_total counter\n";
  // A second pass over the same checkouts, since the text format wants all samples of one metric
  // together under its header. A function with no refusals adds no line here, while its failures
  // line above appears even at 0.
  for (const auto& d : s.dispositivos)
    for (const auto& [caixa, c] : d->atividade.caixas)
      for (const auto& [funcao, f] : c.fiscal)
        for (const auto& [codigo, n] : f.recusas)
          o << "satrede_caixa_recusas_total{base=\"" << ValorRotulo(d->cfg.base)
            << "\",caixa=\"" << caixa << "\",funcao=\"" << funcao
            << "\",codigo=\"" << ValorRotulo(codigo) << "\"} " << n << "\n";
}

}  // namespace satrede
