/*
 * Converts fixed-width digit strings and the system clock into day and second counts from 1970.
 * DiasDeData checks the date, and SegundosDeDataHora builds on it for the first eight digits.
 */
#include "datas.h"

#include "calendario.h"
#include "plataforma/plataforma.h"

namespace satrede {
namespace {

// Empty text gives 0 and long text could overflow, so callers check the length first and pass two
// or four digits.
std::optional<int> Numero(std::string_view t) {
  int n = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

std::optional<int64_t> DiasDeData(std::string_view t) {
  if (t.size() != 8) return std::nullopt;
  const auto a = Numero(t.substr(0, 4)), m = Numero(t.substr(4, 2)),
             d = Numero(t.substr(6, 2));
  if (!a || !m || !d || *m < 1 || *m > 12 || *d < 1) return std::nullopt;
  // For 20270231 the count lands on 3 March; month 3 is not 2, so the date is refused.
  const Dias dias = DiasDaData(*a, *m, *d);
  // A day past its month's end lands in the next month: not a date.
  const DataCivil volta = DataDoInstante(dias);
  if (volta.mes != *m || volta.dia != *d) return std::nullopt;
  return dias.count();
}

std::optional<int64_t> SegundosDeDataHora(std::string_view t) {
  if (t.size() != 14) return std::nullopt;
  const auto dias = DiasDeData(t.substr(0, 8));
  const auto h = Numero(t.substr(8, 2)), m = Numero(t.substr(10, 2)),
             s = Numero(t.substr(12, 2));
  // A leap second (60) is a device's to give.
  if (!dias || !h || !m || !s || *h > 23 || *m > 59 || *s > 60)
    return std::nullopt;
  return (Dias{*dias} + Segundos{*h * 3600 + *m * 60 + *s}).count();
}

int64_t DiaDeSegundos(int64_t segundos) {
  return std::chrono::floor<Dias>(Segundos{segundos}).count();
}

Agora AgoraDoSistema() {
  Agora a;
  a.utc = std::chrono::floor<Segundos>(
              std::chrono::milliseconds(RelogioCalendarioMs()))
              .count();
  // The offset depends on the instant, so utc is set first.
  a.local = a.utc + DesvioLocalS(a.utc);
  return a;
}

}  // namespace satrede
