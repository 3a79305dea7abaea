// Devices that answer after the limit, through the DLL under Wine: the
// command that timed out stays at 32768, the next gets its own reply, and a
// sale that timed out is recovered with the two queries that send a stored
// reply again. Each case has a device of its own from the runner, at
// COM<SATQELMO_TESTE_PORTA_ATRASO + offset>, whose request `tardio` answers
// late (or never).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ambiente.h"
#include "biblioteca.h"
#include "cancelamento_exemplo.h"
#include "venda_exemplo.h"

namespace {

constexpr char kCodigo[] = "12345678";

std::int32_t PortaAtraso(int deslocamento) {
  return AmbienteNumero("SATQELMO_TESTE_PORTA_ATRASO", 0) + deslocamento;
}

using Atraso = TesteDll;

TEST_F(Atraso, CadaTipoDeComandoEOSeguinteComASuaResposta) {
  struct Caso {
    const char* nome;
    int deslocamento;
    std::function<std::string()> antes;
    std::function<char*(std::int32_t, const std::string&)> chamada;
  };
  const auto nada = [] { return std::string(); };
  const Caso casos[] = {
      {"consulta", 0, nada,
       [&](std::int32_t s, const std::string&) { return dll.ConsultarSAT(s); }},
      {"status", 1, nada,
       [&](std::int32_t s, const std::string&) {
         return dll.ConsultarStatusOperacional(s, kCodigo);
       }},
      {"venda", 2, nada,
       [&](std::int32_t s, const std::string&) {
         return dll.EnviarDadosVenda(s, kCodigo, VendaExemplo(3).c_str());
       }},
      {"cancelamento", 3,
       [&] {
         const auto c = CamposResposta(
             dll.EnviarDadosVenda(100, kCodigo, VendaExemplo(2).c_str()));
         return c.size() == 12 ? c[8] : std::string();
       },
       [&](std::int32_t s, const std::string& chave) {
         return dll.CancelarUltimaVenda(s, kCodigo, chave.c_str(),
                                        CancelamentoExemplo(chave).c_str());
       }},
      {"extracao de log", 4, nada,
       [&](std::int32_t s, const std::string&) {
         return dll.ExtrairLogs(s, kCodigo);
       }},
      {"ultima sessao fiscal", 5, nada,
       [&](std::int32_t s, const std::string&) {
         return dll.ConsultarUltimaSessaoFiscal(s, kCodigo);
       }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    dll.CloseSerial();
    dll.AbreSerialSAT(PortaAtraso(c.deslocamento), 0, 0, 0, 0);
    const std::string contexto = c.antes();
    const std::string tardia = c.chamada(205, contexto);
    EXPECT_EQ(LeStatus(dll).codigo, 32768) << tardia.substr(0, 60);
    const auto status =
        CamposResposta(dll.ConsultarStatusOperacional(206, kCodigo));
    EXPECT_EQ(LeStatus(dll).codigo, 0);
    ASSERT_EQ(status.size(), 28u);
    EXPECT_EQ(status[0], "000206");
    // mensagemSEFAZ is empty on a device, and says so on the simulator.
    EXPECT_EQ(std::string(dll.ConsultarSAT(207)),
              "000207|08000|SAT em Opera\xe7\xe3o|0000|" +
                  Ambiente("SATQELMO_TESTE_MENSAGEM_SEFAZ"));
  }
}

TEST_F(Atraso, VendaQueEsgotouORecuperadaPelasDuasConsultas) {
  struct Caso {
    const char* nome;
    int deslocamento;
    bool espera;  // the late answer is gone before the query is written
    bool porNumero;
  };
  const Caso casos[] = {
      {"ultima, durante", 6, false, false}, {"ultima, nunca", 7, false, false},
      {"ultima, antes", 8, true, false},    {"numero, durante", 9, false, true},
      {"numero, nunca", 10, false, true},   {"numero, antes", 11, true, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    dll.CloseSerial();
    dll.AbreSerialSAT(PortaAtraso(c.deslocamento), 0, 0, 0, 0);
    const DWORD inicio = GetTickCount();
    dll.EnviarDadosVenda(301, kCodigo, VendaExemplo(3).c_str());
    ASSERT_EQ(LeStatus(dll).codigo, 32768);
    if (c.espera) Sleep(9500 - (GetTickCount() - inicio));
    const std::string resposta =
        c.porNumero ? dll.ConsultarNumeroSessao(302, kCodigo, 301)
                    : dll.ConsultarUltimaSessaoFiscal(302, kCodigo);
    EXPECT_EQ(LeStatus(dll).codigo, 0);
    const auto campos = CamposResposta(resposta);
    ASSERT_EQ(campos.size(), 12u) << resposta.substr(0, 100);
    EXPECT_EQ(campos[0], "000301");
    EXPECT_EQ(campos[1], "06000");
    if (!c.porNumero) {
      const std::string cfe = dll.Base64ToAscii();
      EXPECT_EQ(cfe.substr(cfe.size() - 6), "</CFe>");
      EXPECT_NE(cfe.find(campos[8].substr(3)), std::string::npos);
    }
  }
}

TEST_F(Atraso, RespostaA1600msDe2sAceitaEmQualquerMomento) {
  dll.AbreSerialSAT(PortaAtraso(12), 0, 0, 0, 0);
  for (std::int32_t k = 0; k < 4; ++k) {
    SYSTEMTIME agora;
    GetSystemTime(&agora);
    // Start k quarters into a second of the calendar clock.
    Sleep((1000 - agora.wMilliseconds + 250 * k) % 1000);
    const std::string resposta = dll.ConsultarSAT(10 + k);
    EXPECT_EQ(LeStatus(dll).codigo, 0) << k;
    EXPECT_EQ(resposta.substr(0, 13),
              "0000" + std::to_string(10 + k) + "|08000|");
  }
}

}  // namespace
