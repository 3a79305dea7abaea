/*
 * Turns a SAT's status reply into a StatusDispositivo: the raw fields as UTF-8 text, plus figures
 * worked out from them. LeStatus does the parsing, with LeTamanho for the memory sizes; a figure
 * whose field can't be read stays unset instead of failing the whole reply. IdadeSefaz later
 * brings one of those figures up to the present.
 */
#include "status_sat.h"

#include <cctype>
#include <cmath>

#include "datas.h"
#include "funcoes.h"
#include "plataforma/plataforma.h"

namespace satrede {

// Size in bytes from text such as "1,5 MB": 1.5 * 1024 * 1024 = 1572864. Comma and point both
// serve as the decimal mark, letter case is ignored, and a missing or unknown unit gives nullopt.
std::optional<double> LeTamanho(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  // casa is the weight of the next decimal digit, and 0 while still in the whole part.
  double valor = 0, casa = 0;
  size_t i = 0, digitos = 0;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      ++digitos;
      if (casa == 0) {
        valor = valor * 10 + (c - '0');
      } else {
        valor += (c - '0') * casa;
        casa /= 10;
      }
    } else if ((c == ',' || c == '.') && casa == 0 && digitos > 0) {
      casa = 0.1;
    } else {
      break;
    }
  }
  // Refuses a number that ends in its decimal mark, such as "5,". With digitos above 0, i is at
  // least 1, so t[i - 1] exists.
  if (digitos == 0 || (casa != 0 && t[i - 1] == ',') ||
      (casa != 0 && t[i - 1] == '.'))
    return std::nullopt;
  std::string_view unidade = t.substr(i);
  if (!unidade.empty() && unidade.front() == ' ') unidade.remove_prefix(1);
  std::string u;
  for (char c : unidade)
    u.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  static const char* kUnidades[] = {"B", "KB", "MB", "GB", "TB"};
  double fator = 1;
  for (const char* nome : kUnidades) {
    if (u == nome) return valor * fator;
    fator *= 1024;
  }
  return std::nullopt;
}

std::optional<StatusDispositivo> LeStatus(const std::string& r,
                                          const std::string& pagina,
                                          const Agora& agora,
                                          const std::string& hora) {
  // In the order of the reply: name i is field 5 + i, from NSERIE at 5 to ESTADO_OPERACAO at 27. A
  // change here must also change the 23 in the loop.
  static const char* kNomes[] = {
      "NSERIE",        "TIPO_LAN",        "LAN_IP",         "LAN_MAC",
      "LAN_MASK",      "LAN_GW",          "LAN_DNS_1",      "LAN_DNS_2",
      "STATUS_LAN",    "NIVEL_BATERIA",   "MT_TOTAL",       "MT_USADA",
      "DH_ATUAL",      "VER_SB",          "VER_LAYOUT",     "ULTIMO_CF_E_SAT",
      "LISTA_INICIAL", "LISTA_FINAL",     "DH_CFE",         "DH_ULTIMA",
      "CERT_EMISSAO",  "CERT_VENCIMENTO", "ESTADO_OPERACAO"};
  if (CampoResposta(r, 1) != "10000") return std::nullopt;
  StatusDispositivo st;
  st.hora = hora;
  st.instanteUtc = agora.utc;
  st.recebido = std::chrono::steady_clock::now();
  for (int i = 0; i < 23; ++i)
    st.campos[kNomes[i]] = ParaUtf8(CampoResposta(r, 5 + i), pagina);
  const auto& c = st.campos;
  if (const auto venc = DiasDeData(c.at("CERT_VENCIMENTO")))
    st.diasCertificado = *venc - DiaDeSegundos(agora.local);
  const auto atual = SegundosDeDataHora(c.at("DH_ATUAL"));
  // Positive when the device's clock is ahead of this machine's.
  if (atual) st.diferencaRelogioS = *atual - agora.local;
  const auto ultima = SegundosDeDataHora(c.at("DH_ULTIMA"));
  // Both times come from the device, so an error in its clock that affects both equally cancels
  // out.
  if (atual && ultima) st.idadeSefazS = *atual - *ultima;
  const auto total = LeTamanho(c.at("MT_TOTAL")),
             usada = LeTamanho(c.at("MT_USADA"));
  if (total && usada && *total > 0) st.memoriaUsada = *usada / *total;
  const std::string& estado = c.at("ESTADO_OPERACAO");
  // Just one digit from 0 to 4 is taken; other text leaves the state unset, though still readable
  // in campos.
  if (estado.size() == 1 && estado[0] >= '0' && estado[0] <= '4')
    st.estadoOperacao = estado[0] - '0';
  return st;
}

// Adds the time since receipt to the age at receipt: 120 s then, asked 30 s later, gives 150. The
// steady clock keeps changes to the system time out of it, and an instant before receipt adds
// nothing.
std::optional<long long> IdadeSefaz(
    const StatusDispositivo& st, std::chrono::steady_clock::time_point agora) {
  if (!st.idadeSefazS) return std::nullopt;
  const auto passou =
      std::chrono::duration_cast<std::chrono::seconds>(agora - st.recebido);
  return *st.idadeSefazS + std::max<long long>(0, passou.count());
}

}  // namespace satrede
