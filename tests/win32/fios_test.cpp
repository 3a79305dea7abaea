// Several threads of one host calling the DLL at once: every exchange is
// whole on the wire, and every reply read under the host's own lock is its
// own command's.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "ambiente.h"
#include "biblioteca.h"
#include "quadros_gravados.h"

namespace {

using Fios = TesteDll;

constexpr int kFios = 4;
constexpr int kComandosPorFio = 6;

struct Contexto {
  Biblioteca* dll;
  CRITICAL_SECTION* travaHost;
  int fio;
  int erros;
};

DWORD WINAPI Executa(LPVOID parametro) {
  auto* c = static_cast<Contexto*>(parametro);
  for (int k = 0; k < kComandosPorFio; ++k) {
    const std::int32_t sessao = 1000 * (c->fio + 1) + k;
    const bool status = (c->fio + k) % 2 == 1;
    // Even threads call without a lock of their own; odd ones hold the
    // host's lock over the command and their reads of its reply.
    if (c->fio % 2 == 0) {
      if (status)
        c->dll->ConsultarStatusOperacional(sessao, "12345678");
      else
        c->dll->ConsultarSAT(sessao);
      continue;
    }
    EnterCriticalSection(c->travaHost);
    const std::string r =
        status ? c->dll->ConsultarStatusOperacional(sessao, "12345678")
               : c->dll->ConsultarSAT(sessao);
    const auto campos = CamposResposta(r);
    char esperada[8];
    std::snprintf(esperada, sizeof esperada, "%06d", sessao);
    if (campos.size() != (status ? 28u : 5u) || campos[0] != esperada ||
        LeStatus(*c->dll).codigo != 0)
      ++c->erros;
    LeaveCriticalSection(c->travaHost);
  }
  return 0;
}

TEST_F(Fios, CadaTrocaInteiraNaLinhaECadaRespostaDoSeuComando) {
  dll.AbreSerialSAT(PortaSat(), 0, 0, 0, 0);
  const std::size_t inicio = TamanhoGravacao();
  CRITICAL_SECTION travaHost;
  InitializeCriticalSection(&travaHost);
  Contexto contextos[kFios];
  HANDLE fios[kFios];
  for (int f = 0; f < kFios; ++f) {
    contextos[f] = {&dll, &travaHost, f, 0};
    fios[f] = CreateThread(nullptr, 0, Executa, &contextos[f], 0, nullptr);
    ASSERT_NE(fios[f], nullptr);
  }
  WaitForMultipleObjects(kFios, fios, TRUE, INFINITE);
  for (HANDLE h : fios) CloseHandle(h);
  DeleteCriticalSection(&travaHost);
  for (const Contexto& c : contextos) EXPECT_EQ(c.erros, 0) << c.fio;

  // The device recorded every request as one whole frame: each carries one
  // of the sessions sent, and together they are all of them.
  std::multiset<std::string> sessoes;
  for (const QuadroGravado& q : QuadrosGravadosDesde(inicio))
    sessoes.insert(q.carga.substr(0, 6));
  std::multiset<std::string> esperadas;
  for (int f = 0; f < kFios; ++f)
    for (int k = 0; k < kComandosPorFio; ++k) {
      char s[8];
      std::snprintf(s, sizeof s, "%06d", 1000 * (f + 1) + k);
      esperadas.insert(s);
    }
  EXPECT_EQ(sessoes, esperadas);
}

}  // namespace
