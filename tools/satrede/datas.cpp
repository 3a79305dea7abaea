#include "datas.h"

#include <chrono>

namespace satrede {
namespace {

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
  if (!a || !m || !d) return std::nullopt;
  using namespace std::chrono;
  const year_month_day data{year{*a}, month{static_cast<unsigned>(*m)},
                            day{static_cast<unsigned>(*d)}};
  if (!data.ok()) return std::nullopt;
  return static_cast<int64_t>(sys_days(data).time_since_epoch().count());
}

std::optional<int64_t> SegundosDeDataHora(std::string_view t) {
  if (t.size() != 14) return std::nullopt;
  const auto dias = DiasDeData(t.substr(0, 8));
  const auto h = Numero(t.substr(8, 2)), m = Numero(t.substr(10, 2)),
             s = Numero(t.substr(12, 2));
  // A leap second (60) is a device's to give.
  if (!dias || !h || !m || !s || *h > 23 || *m > 59 || *s > 60)
    return std::nullopt;
  using namespace std::chrono;
  const auto total = duration<int64_t, std::ratio<86400>>(*dias) + hours(*h) +
                     minutes(*m) + duration<int64_t>(*s);
  return duration_cast<duration<int64_t>>(total).count();
}

int64_t DiaDeSegundos(int64_t segundos) {
  using namespace std::chrono;
  return floor<duration<int64_t, std::ratio<86400>>>(
             duration<int64_t>(segundos))
      .count();
}

}  // namespace satrede
