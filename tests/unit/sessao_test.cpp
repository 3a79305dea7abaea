#include "api/sessao.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "satqelmo.h"

namespace {

// The next two draws from this state are 0 and 0, then 7834.
constexpr std::uint32_t kEstadoDoisZeros = 0xc9c502ceu;

// Runs `corpo` in a new thread, whose generator has not drawn yet.
template <typename F>
void EmThreadNova(F corpo) {
  std::thread t(corpo);
  t.join();
}

std::vector<std::int32_t> Gera(int n) {
  std::vector<std::int32_t> numeros;
  for (int i = 0; i < n; ++i) numeros.push_back(GeraNumeroSessao());
  return numeros;
}

TEST(SorteiaValor, SequenciaDeUmaThreadNova) {
  std::vector<std::int32_t> valores;
  EmThreadNova([&] {
    for (int i = 0; i < 4; ++i) valores.push_back(SorteiaValor());
  });
  EXPECT_EQ(valores, (std::vector<std::int32_t>{41, 18467, 6334, 26500}));
}

TEST(GeraNumeroSessao, PrimeirosNumerosDeUmaThreadNova) {
  ReiniciaHistoricoSessoes();
  std::vector<std::int32_t> numeros;
  EmThreadNova([&] {
    numeros.push_back(GeraNumeroSessao());
    ConfiguraTimeout(1);  // ignored: neither the draws nor the history move
    numeros.push_back(GeraNumeroSessao());
    ConfiguraTimeout(-1);
    numeros.push_back(GeraNumeroSessao());
  });
  EXPECT_EQ(numeros, (std::vector<std::int32_t>{18508, 3486, 445}));
  EXPECT_EQ(HistoricoSessoes.numeros[0], 18508);
  EXPECT_EQ(HistoricoSessoes.numeros[2], 445);
  EXPECT_EQ(HistoricoSessoes.proximo, 3);
}

TEST(GeraNumeroSessao, OutraThreadTemOsMesmosSorteiosMasNaoOsMesmosNumeros) {
  ReiniciaHistoricoSessoes();
  std::vector<std::int32_t> primeira, segunda;
  EmThreadNova([&] { primeira = Gera(3); });
  EmThreadNova([&] { segunda = Gera(3); });
  EXPECT_EQ(primeira, (std::vector<std::int32_t>{18508, 3486, 445}));
  // 18508 is refused, so the same lower bound 41 takes the next draw, 6334.
  EXPECT_EQ(segunda, (std::vector<std::int32_t>{6375, 12433, 12535}));
}

TEST(GeraNumeroSessao, ZeroRecusadoAteCemNumeros) {
  ReiniciaHistoricoSessoes();
  DefineEstadoSorteio(1);
  const std::vector<std::int32_t> antes = Gera(99);
  ASSERT_EQ(std::count(antes.begin(), antes.end(), 0), 0);
  // Lower bound 0, candidate 0: refused while slot 99 still holds its zero.
  DefineEstadoSorteio(kEstadoDoisZeros);
  EXPECT_EQ(GeraNumeroSessao(), 7834);
  // All 100 slots written, none with 0: now 0 is handed out.
  DefineEstadoSorteio(kEstadoDoisZeros);
  EXPECT_EQ(GeraNumeroSessao(), 0);
  EXPECT_EQ(HistoricoSessoes.numeros[0], 0);
}

TEST(GeraNumeroSessao, NenhumRepeteEntreOsCemAnteriores) {
  ReiniciaHistoricoSessoes();
  DefineEstadoSorteio(1);
  const std::vector<std::int32_t> numeros = Gera(5000);
  for (std::size_t i = 0; i < numeros.size(); ++i) {
    ASSERT_GE(numeros[i], 0) << i;
    ASSERT_LE(numeros[i], 33767) << i;
    const std::size_t inicio = i >= 100 ? i - 100 : 0;
    ASSERT_EQ(
        std::find(numeros.begin() + inicio, numeros.begin() + i, numeros[i]),
        numeros.begin() + i)
        << i;
  }
  // The history holds the last 100 in ring order.
  for (std::size_t i = numeros.size() - 100; i < numeros.size(); ++i) {
    EXPECT_EQ(HistoricoSessoes.numeros[i % 100], numeros[i]) << i;
  }
  EXPECT_EQ(HistoricoSessoes.proximo, 0);
}

TEST(GeraNumeroSessao, OCentesimoPrimeiroVaiParaOSlotZero) {
  ReiniciaHistoricoSessoes();
  DefineEstadoSorteio(1);
  const std::vector<std::int32_t> cem = Gera(100);
  EXPECT_EQ(HistoricoSessoes.proximo, 0);
  const std::int32_t seguinte = GeraNumeroSessao();
  EXPECT_EQ(std::find(cem.begin(), cem.end(), seguinte), cem.end());
  EXPECT_EQ(HistoricoSessoes.numeros[0], seguinte);
  EXPECT_EQ(HistoricoSessoes.proximo, 1);
}

}  // namespace
