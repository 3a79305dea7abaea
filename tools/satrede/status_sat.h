// What satrede reads from a device's ConsultarStatusOperacional reply: its
// fields by name, and the figures the health check, the metrics and the
// status page show (days of certificate left, the clock's difference, how
// long since SEFAZ was reached, the memory in use, the blocking).
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "datas.h"

namespace satrede {

struct StatusDispositivo {
  std::string hora;         // when it was asked, ISO 8601
  int64_t instanteUtc = 0;  // the same, in seconds since 1970 (UTC)
  std::chrono::steady_clock::time_point recebido;
  std::map<std::string, std::string> campos;
  std::optional<long long> diasCertificado;
  std::optional<long long> diferencaRelogioS;  // the device's minus ours
  // DH_ATUAL - DH_ULTIMA, both on the device's own clock.
  std::optional<long long> idadeSefazS;
  std::optional<double> memoriaUsada;  // MT_USADA / MT_TOTAL
  std::optional<int> estadoOperacao;   // 0 unblocked, 1 to 4 blocked
};

// The reply's fields in UTF-8 (from `pagina`) and what follows from them,
// `agora` being when it came; none unless the reply is a success (10000).
std::optional<StatusDispositivo> LeStatus(const std::string& retorno,
                                          const std::string& pagina,
                                          const Agora& agora,
                                          const std::string& hora);

// "260 MB", "4 GB", "1,5 GB" (1024-based; B, KB, MB, GB, TB; the unit in
// either case, a space or none before it): bytes. None for anything else.
std::optional<double> LeTamanho(std::string_view texto);

// How long since SEFAZ was reached, `agora` after the status came: the
// device's own figure plus the time passed since, on a steady clock.
std::optional<long long> IdadeSefaz(
    const StatusDispositivo& st, std::chrono::steady_clock::time_point agora);

}  // namespace satrede
