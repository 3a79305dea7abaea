#include "sessao_nova.h"

#include <gtest/gtest.h>

#include <set>

namespace satctl {
namespace {

TEST(SessaoNova, WithinTheRangeWhateverTheClockAndId) {
  for (const std::int64_t ms : std::initializer_list<std::int64_t>{
           0, 1, 999998, 999999, 1798000000000, INT64_MAX})
    for (const unsigned long id : {0UL, 1UL, 4194304UL, 4294967295UL}) {
      const std::int32_t n = NumeroSessaoDe(ms, id);
      EXPECT_GE(n, 1) << ms << " " << id;
      EXPECT_LE(n, kMaximoSessao) << ms << " " << id;
    }
}

TEST(SessaoNova, RunsCloseInTimeOrIdDiffer) {
  // A thousand runs a millisecond apart, and a thousand processes started in
  // the same millisecond: every number its own.
  const std::int64_t agora = 1798000000000LL;
  std::set<std::int32_t> porTempo, porProcesso;
  for (int i = 0; i < 1000; ++i) {
    porTempo.insert(NumeroSessaoDe(agora + i, 4242));
    porProcesso.insert(NumeroSessaoDe(agora, 4242UL + i));
  }
  EXPECT_EQ(porTempo.size(), 1000u);
  EXPECT_EQ(porProcesso.size(), 1000u);
}

}  // namespace
}  // namespace satctl
