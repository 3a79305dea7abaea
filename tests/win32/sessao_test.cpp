// Session numbers: each thread of the host draws its own sequence.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <vector>

#include "biblioteca.h"

namespace {

using Sessao = TesteDll;

struct Sorteio {
  const Biblioteca* dll;
  std::vector<std::int32_t> numeros;
};

DWORD WINAPI Sorteia(LPVOID parametro) {
  auto* s = static_cast<Sorteio*>(parametro);
  for (int i = 0; i < 3; ++i) s->numeros.push_back(s->dll->GeraNumeroSessao());
  return 0;
}

TEST_F(Sessao, PrimeirosNumerosDeUmaThreadNova) {
  Sorteio sorteio{&dll, {}};
  HANDLE thread = CreateThread(nullptr, 0, Sorteia, &sorteio, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_EQ(sorteio.numeros, (std::vector<std::int32_t>{18508, 3486, 445}));
}

}  // namespace
