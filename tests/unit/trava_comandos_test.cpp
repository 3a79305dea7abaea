// The commands' lock: every export but Base64ToAscii and ConfiguraTimeout
// holds it over its whole call, exchanges included; the port map takes its
// own lock first; the unload waits for nobody.
#include "state/trava_comandos.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "link/buffers_transporte.h"
#include "nucleo_teste.h"
#include "satqelmo.h"
#include "state/buffer_retorno.h"
#include "venda_exemplo.h"

namespace {

class TravaComandosTeste : public NucleoTeste {
 protected:
  void SetUp() override {
    NucleoTeste::SetUp();
    AbreSerialSAT(3, 0, 0, 0, 0);
    r().portas = {PortaSAT("900004019", "COM3")};
    // Every write sees the lock held, by one call or by several levels of
    // one call.
    r().aoEscrever = [this](const std::string&) {
      escritasSemTrava_ += r().travasComandos == 0;
      r().leituras.push_back(
          QuadroDados("000001|10000|ok|0000||900004019|DHCP"));
    };
  }
  int escritasSemTrava_ = 0;
};

TEST_F(TravaComandosTeste, CadaExportacaoSeguraATravaPelaChamadaInteira) {
  const std::string venda = VendaExemplo(1);
  struct Caso {
    const char* nome;
    std::function<void()> chamada;
    bool trava;
  };
  char registro[804];
  const Caso casos[] = {
      {"ConsultarSAT", [] { ConsultarSAT(1); }, true},
      {"ConsultarStatusOperacional", [] { ConsultarStatusOperacional(1, "c"); },
       true},
      {"EnviarDadosVenda", [&] { EnviarDadosVenda(1, "c", venda.c_str()); },
       true},
      {"AssociarAssinatura", [] { AssociarAssinatura(1, "c", "a", "b"); },
       true},
      {"AtivarSAT", [] { AtivarSAT(1, 1, "c", "1", 35); }, true},
      {"AtualizarSoftwareSAT", [] { AtualizarSoftwareSAT(1, "c"); }, true},
      {"BloquearSAT", [] { BloquearSAT(1, "c"); }, true},
      {"CancelarUltimaVenda", [] { CancelarUltimaVenda(1, "c", "k", "x"); },
       true},
      {"ComunicarCertificadoICPBRASIL",
       [] { ComunicarCertificadoICPBRASIL(1, "c", "x"); }, true},
      {"ConfigurarInterfaceDeRede",
       [] { ConfigurarInterfaceDeRede(1, "c", "x"); }, true},
      {"ConsultarNumeroSessao", [] { ConsultarNumeroSessao(1, "c", 2); }, true},
      {"DesbloquearSAT", [] { DesbloquearSAT(1, "c"); }, true},
      {"ExtrairLogs", [] { ExtrairLogs(1, "c"); }, true},
      {"TesteFimAFim", [] { TesteFimAFim(1, "c", "x"); }, true},
      {"TrocarCodigoDeAtivacao",
       [] { TrocarCodigoDeAtivacao(1, "c", 1, "n", "n"); }, true},
      {"ConsultarUltimaSessaoFiscal",
       [] { ConsultarUltimaSessaoFiscal(1, "c"); }, true},
      {"CodigoErro", [&] { CodigoErro(registro); }, true},
      {"ArquivoLog", [] { ArquivoLog(""); }, true},
      {"GeraNumeroSessao", [] { GeraNumeroSessao(); }, true},
      {"AbreSerialSAT", [] { AbreSerialSAT(3, 0, 0, 0, 0); }, true},
      {"CloseSerial", [] { CloseSerial(); }, true},
      {"GetPortaSAT", [] { std::free(GetPortaSAT("900004019", 1, "c")); },
       true},
      {"GetMapaPortasSAT", [] { std::free(GetMapaPortasSAT("c")); }, true},
      {"Base64ToAscii", [] { Base64ToAscii(); }, false},
      {"ConfiguraTimeout", [] { ConfiguraTimeout(5); }, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    r().maiorTravasComandos = 0;
    c.chamada();
    EXPECT_EQ(r().maiorTravasComandos > 0, c.trava);
    EXPECT_EQ(r().travasComandos, 0);
    EXPECT_EQ(r().travas, 0);
  }
  EXPECT_EQ(escritasSemTrava_, 0);
  // The sixteen commands and one probe of each port-map export.
  EXPECT_EQ(r().escritos.size(), 18u);
  // The map's lock is never entered under the commands' lock, so two
  // threads cannot take them in opposite orders.
  EXPECT_FALSE(r().mapaSobComandos);
}

TEST_F(TravaComandosTeste, DescargaDeixaOsBuffersComUmaChamadaEmCurso) {
  // A host thread still inside a command when the library unloads (or ended
  // inside one as the process exits): its buffers stay.
  ++ChamadasEmCurso;
  DescarregaBiblioteca();
  EXPECT_TRUE(BuffersTransporteProntos());
  --ChamadasEmCurso;
  DescarregaBiblioteca();
  EXPECT_FALSE(BuffersTransporteProntos());
}

}  // namespace
