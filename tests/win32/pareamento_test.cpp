// Each reply paired with its own request through the DLL under Wine: after
// a sale and a query that both timed out, behind the rest of a split frame,
// behind noise; and an unload during a command. The runner gives each case
// a device of its own from COM<SATQELMO_TESTE_PORTA_PAREAMENTO>.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>

#include "ambiente.h"
#include "biblioteca.h"
#include "venda_exemplo.h"

namespace {

constexpr char kCodigo[] = "12345678";
const std::string kOperacao = "|08000|SAT em Opera\xe7\xe3o|0000|";

std::int32_t Porta(int deslocamento) {
  return AmbienteNumero("SATQELMO_TESTE_PORTA_PAREAMENTO", 0) + deslocamento;
}

using Pareamento = TesteDll;

TEST_F(Pareamento, VendaEConsultaAtrasadasEAsDuasConsultasDeRecuperacao) {
  dll.AbreSerialSAT(Porta(0), 0, 0, 0, 0);
  dll.EnviarDadosVenda(301, kCodigo, VendaExemplo(3).c_str());
  ASSERT_EQ(LeStatus(dll).codigo, 32768);
  // The sale's compressed answer comes during this one, which times out too.
  dll.ConsultarSAT(310);
  ASSERT_EQ(LeStatus(dll).codigo, 32768);
  // The query's late answer comes during the first recovery query.
  for (bool porNumero : {true, false}) {
    SCOPED_TRACE(porNumero ? "numero" : "ultima");
    const std::string resposta =
        porNumero ? dll.ConsultarNumeroSessao(302, kCodigo, 301)
                  : dll.ConsultarUltimaSessaoFiscal(303, kCodigo);
    EXPECT_EQ(LeStatus(dll).codigo, 0);
    const auto campos = CamposResposta(resposta);
    ASSERT_EQ(campos.size(), 12u) << resposta.substr(0, 100);
    EXPECT_EQ(campos[0], "000301");
    EXPECT_EQ(campos[1], "06000");
  }
  const std::string cfe = dll.Base64ToAscii();
  EXPECT_EQ(cfe.substr(cfe.size() - 6), "</CFe>");
}

TEST_F(Pareamento, RestoDeUmQuadroPartidoNaoEscondeAProximaResposta) {
  for (int deslocamento : {1, 2}) {
    SCOPED_TRACE(deslocamento);
    dll.CloseSerial();
    dll.AbreSerialSAT(Porta(deslocamento), 0, 0, 0, 0);
    dll.ConsultarSAT(1);
    EXPECT_EQ(LeStatus(dll).codigo, 32768);
    EXPECT_EQ(std::string(dll.ConsultarSAT(2)), "000002" + kOperacao);
    EXPECT_EQ(LeStatus(dll).codigo, 0);
    EXPECT_EQ(std::string(dll.ConsultarSAT(3)), "000003" + kOperacao);
  }
}

// Sale 100 refused and sale 101 authorised, both late: in the recovery
// query's wait come the refusal of 100, the sale of 101 as first sent, then
// the device's own answer, the stored reply of 101.
TEST_F(Pareamento, RecusaAtrasadaNaoEARespostaDaUltimaSessaoFiscal) {
  dll.AbreSerialSAT(Porta(5), 0, 0, 0, 0);
  dll.EnviarDadosVenda(100, kCodigo, "<CFe><infCFe>");
  ASSERT_EQ(LeStatus(dll).codigo, 32768);
  dll.EnviarDadosVenda(101, kCodigo, VendaExemplo(3).c_str());
  ASSERT_EQ(LeStatus(dll).codigo, 32768);
  const std::string resposta = dll.ConsultarUltimaSessaoFiscal(300, kCodigo);
  EXPECT_EQ(LeStatus(dll).codigo, 0);
  const auto campos = CamposResposta(resposta);
  ASSERT_GE(campos.size(), 2u) << resposta.substr(0, 100);
  EXPECT_EQ(campos[0], "000101");
  EXPECT_EQ(campos[1], "06000");
}

// A frame of another session at the first byte claims 100 payload bytes but
// only 9 arrive; the reply follows in the same write, or 0.3 s later.
TEST_F(Pareamento, QuadroCortadoNaoEscondeAResposta) {
  for (int deslocamento : {6, 7}) {
    SCOPED_TRACE(deslocamento);
    dll.CloseSerial();
    dll.AbreSerialSAT(Porta(deslocamento), 0, 0, 0, 0);
    EXPECT_EQ(std::string(dll.ConsultarSAT(1)), "000001" + kOperacao);
    EXPECT_EQ(LeStatus(dll).codigo, 0);
  }
}

TEST_F(Pareamento, RuidoAntesDaRespostaEPulado) {
  dll.AbreSerialSAT(Porta(3), 0, 0, 0, 0);
  EXPECT_EQ(std::string(dll.ConsultarSAT(1)), "000001" + kOperacao);
  EXPECT_EQ(std::string(dll.ConsultarSAT(2)), "000002" + kOperacao);
  EXPECT_EQ(LeStatus(dll).codigo, 0);
}

struct Chamada {
  Biblioteca* dll;
  std::string resposta;
};

DWORD WINAPI Consulta(void* p) {
  auto* c = static_cast<Chamada*>(p);
  c->resposta = c->dll->ConsultarSAT(1);
  return 0;
}

TEST_F(Pareamento, FreeLibraryDuranteUmComandoNaoDerrubaOHospede) {
  dll.AbreSerialSAT(Porta(4), 0, 0, 0, 0);
  // Every reference the host holds is released while the command runs.
  HMODULE segunda = LoadLibraryA("satqelmo.dll");
  ASSERT_NE(segunda, nullptr);
  Chamada c{&dll, ""};
  HANDLE fio = CreateThread(nullptr, 0, Consulta, &c, 0, nullptr);
  ASSERT_NE(fio, nullptr);
  Sleep(500);
  FreeLibrary(segunda);
  FreeLibrary(dll.modulo);
  ASSERT_EQ(WaitForSingleObject(fio, 10000), WAIT_OBJECT_0);
  CloseHandle(fio);
  EXPECT_EQ(c.resposta, "000001" + kOperacao);
  EXPECT_EQ(LeStatus(dll).codigo, 0);
  // A later load gets the same instance.
  HMODULE mesma = LoadLibraryA("satqelmo.dll");
  EXPECT_EQ(mesma, dll.modulo);
  dll.modulo = mesma;
}

}  // namespace
