// Session numbers: each thread of the host draws its own sequence.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "biblioteca.h"

namespace {

// The numbers of a fresh load: an instance of its own.
using Sessao = TesteDllNova;

struct Sorteio {
  const Biblioteca* dll;
  std::vector<std::int32_t> numeros;
  std::size_t quantos;
};

DWORD WINAPI Sorteia(LPVOID parametro) {
  auto* s = static_cast<Sorteio*>(parametro);
  for (std::size_t i = 0; i < s->quantos; ++i)
    s->numeros.push_back(s->dll->GeraNumeroSessao());
  return 0;
}

// `quantos` numbers drawn in a thread that has not drawn before.
std::vector<std::int32_t> SorteiaNumaThreadNova(const Biblioteca& dll,
                                                std::size_t quantos) {
  Sorteio sorteio{&dll, {}, quantos};
  HANDLE thread = CreateThread(nullptr, 0, Sorteia, &sorteio, 0, nullptr);
  EXPECT_NE(thread, nullptr);
  if (thread == nullptr) return {};
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return sorteio.numeros;
}

TEST_F(Sessao, PrimeirosNumerosDeUmaThreadNova) {
  EXPECT_EQ(SorteiaNumaThreadNova(dll, 3),
            (std::vector<std::int32_t>{18508, 3486, 445}));
}

TEST_F(Sessao, HistoricoDosCemUltimos) {
  // The history of a fresh load holds 100 zeros: 0 is refused while any of
  // them is left, and no number repeats among the last 100.
  std::vector<std::int32_t> numeros = SorteiaNumaThreadNova(dll, 101);
  ASSERT_EQ(numeros.size(), 101u);
  const std::int32_t seguinte = numeros.back();
  numeros.pop_back();
  for (std::int32_t n : numeros) {
    EXPECT_GT(n, 0);
    EXPECT_LE(n, 33767);
  }
  std::set<std::int32_t> distintos(numeros.begin(), numeros.end());
  EXPECT_EQ(distintos.size(), 100u);
  EXPECT_EQ(distintos.count(seguinte), 0u) << seguinte;
  EXPECT_GE(seguinte, 0);
  EXPECT_LE(seguinte, 33767);
  // A new thread starts the same draws, and the first number, 18508, has
  // left the history with the 101st: it comes back as the 102nd.
  EXPECT_EQ(numeros[0], 18508);
  EXPECT_EQ(SorteiaNumaThreadNova(dll, 1), std::vector<std::int32_t>{18508});
}

}  // namespace
