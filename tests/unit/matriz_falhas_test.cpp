// Every export against every platform call that can fail: for each export,
// the k-th call of its run fails, once or from then on, for every k. Each run
// must end with a defined reply, a consistent port and nothing left open.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "api/blocos_venda.h"
#include "link/estado_porta.h"
#include "nucleo_teste.h"
#include "satqelmo.h"
#include "state/buffer_retorno.h"
#include "state/status_erro.h"

namespace {

struct Exportacao {
  const char* nome;
  std::function<void()> chamada;
  std::string resposta;  // what the device answers; empty: nothing sent
  // A command whose reply is its own; the port mapping leaves the last
  // probe's reply, cut by the serial-number extraction.
  bool respostaDoComando = true;
};

std::vector<Exportacao> Exportacoes() {
  const std::string venda =
      "000001|06000|0000|ok|||" + U32(9) +
      Comprime(Base64("<CFe/>") + "|20261223101500|CFe1|1.00||QR");
  const std::string padrao = "000001|00000|ok|0000|";
  const std::string status = "000001|10000|ok|0000||900004019|DHCP";
  return {
      {"ConsultarSAT", [] { ConsultarSAT(1); }, padrao},
      {"ConsultarStatusOperacional", [] { ConsultarStatusOperacional(1, "c"); },
       padrao},
      {"EnviarDadosVenda", [] { EnviarDadosVenda(1, "c", "<CFe a=\"1\"/>"); },
       venda},
      {"AssociarAssinatura", [] { AssociarAssinatura(1, "c", "x", "y"); },
       padrao},
      {"AtivarSAT", [] { AtivarSAT(1, 1, "c", "x", 35); }, padrao},
      {"AtualizarSoftwareSAT", [] { AtualizarSoftwareSAT(1, "c"); }, padrao},
      {"BloquearSAT", [] { BloquearSAT(1, "c"); }, padrao},
      {"CancelarUltimaVenda", [] { CancelarUltimaVenda(1, "c", "k", "d"); },
       "000001|07000|0000|ok|||" + Base64("<CFeCanc/>") + "|t|k|1||q"},
      {"ComunicarCertificadoICPBRASIL",
       [] { ComunicarCertificadoICPBRASIL(1, "c", "x"); }, padrao},
      {"ConfigurarInterfaceDeRede",
       [] { ConfigurarInterfaceDeRede(1, "c", "x"); }, padrao},
      {"ConsultarNumeroSessao", [] { ConsultarNumeroSessao(1, "c", 2); },
       padrao},
      {"DesbloquearSAT", [] { DesbloquearSAT(1, "c"); }, padrao},
      {"ExtrairLogs", [] { ExtrairLogs(1, "c"); },
       "000001|15000|ok|0000||" + Base64("log")},
      {"TesteFimAFim", [] { TesteFimAFim(1, "c", "x"); }, padrao},
      {"TrocarCodigoDeAtivacao",
       [] { TrocarCodigoDeAtivacao(1, "c", 1, "n", "n"); }, padrao},
      {"ConsultarUltimaSessaoFiscal",
       [] { ConsultarUltimaSessaoFiscal(1, "c"); },
       "000001|06000|0000|ok|||" + Base64("<CFe/>") + "|t|k|1||q"},
      {"GetPortaSAT", [] { std::free(GetPortaSAT("900004019", 1, "c")); },
       status, false},
      {"GetMapaPortasSAT", [] { std::free(GetMapaPortasSAT("c")); }, status,
       false},
      {"AbreSerialSAT", [] { AbreSerialSAT(3, 0, 0, 0, 0); }, ""},
      {"CloseSerial", [] { CloseSerial(); }, ""},
      {"CodigoErro",
       [] {
         char status[SATQELMO_TAMANHO_STATUS];
         CodigoErro(status);
       },
       ""},
      {"ArquivoLog", [] { ArquivoLog("log.txt"); }, ""},
      {"Base64ToAscii", [] { Base64ToAscii(); }, ""},
      {"GeraNumeroSessao", [] { GeraNumeroSessao(); }, ""},
      {"ConfiguraTimeout", [] { ConfiguraTimeout(5); }, ""},
  };
}

class MatrizFalhasTeste : public NucleoTeste {
 protected:
  void SetUp() override {
    NucleoTeste::SetUp();
    LigaLog();
    // No port named: every command searches the device tree first.
    r().portas = {PortaSAT("900004019", "COM3")};
    DispositivoUSB usb;
    usb.temIdDispositivo = usb.temDescricao = usb.temIdHardware = true;
    usb.idDispositivo = "USB\\VID_0525&PID_A4A7\\900004019";
    usb.primeiroIdHardware = "USB\\VID_0525&PID_A4A7&REV_2499";
    r().usb = {usb};
  }

  // Back to a closed, unnamed port with nothing queued on the line.
  void Reinicia() {
    FechaPorta();
    LiberaBlocosVenda();  // so that each run allocates them again
    std::memset(EstadoPorta.NomePorta, 0, sizeof EstadoPorta.NomePorta);
    r().falhaNaChamada.reset();
    r().leituras.clear();
    r().respostas.clear();
    r().pendentes.clear();
    r().chamadasContadas = 0;
  }

  // Runs `e` once; returns the count of platform calls it made.
  int Executa(const Exportacao& e) {
    r().aoEscrever = nullptr;
    if (e.respostaDoComando && !e.resposta.empty()) {
      Responde(e.resposta);
    } else if (!e.resposta.empty()) {
      // The port map draws its own session numbers: the device answers
      // under the session of the request it got.
      const std::string resto = e.resposta.substr(6);
      r().aoEscrever = [this, resto](const std::string& quadro) {
        r().leituras.push_back(QuadroDados(quadro.substr(8, 6) + resto));
      };
    }
    e.chamada();
    return r().chamadasContadas;
  }

  void VerificaEstado(const Exportacao& e) {
    const auto codigo = StatusErro.codigo;
    EXPECT_TRUE(codigo == 0 || codigo == 1 || codigo == 32768 ||
                codigo == 32769)
        << codigo;
    EXPECT_LT(std::strlen(StatusErro.mensagem), kTamanhoMensagemStatus);
    // The port is open exactly when the library holds a handle the platform
    // has open, and at most one is open.
    const bool aberta = EstadoPorta.PortaAberta == 1;
    EXPECT_EQ(aberta, EstadoPorta.HandlePorta != kSemPorta);
    EXPECT_LE(r().abertas.size(), 1u);
    if (aberta) {
      EXPECT_EQ(r().abertas.count(EstadoPorta.HandlePorta), 1u);
    }
    if (e.respostaDoComando && !e.resposta.empty() && codigo != 0) {
      // A command that failed in transport answers with the error reply.
      EXPECT_EQ(std::string(BufferRetorno, 12), "000001|9999|");
      EXPECT_EQ(aberta, false);
    }
    CloseSerial();
    EXPECT_TRUE(r().abertas.empty());
  }
};

TEST_F(MatrizFalhasTeste, CadaChamadaDeCadaExportacaoPodeFalhar) {
  for (const Exportacao& e : Exportacoes()) {
    SCOPED_TRACE(e.nome);
    Reinicia();
    const int total = Executa(e);
    for (int k = 1; k <= total; ++k) {
      for (bool persistente : {false, true}) {
        SCOPED_TRACE(testing::Message() << "k=" << k << " p=" << persistente);
        Reinicia();
        r().falhaNaChamada = k;
        r().falhaPersistente = persistente;
        Executa(e);
        r().falhaNaChamada.reset();
        VerificaEstado(e);
      }
    }
    // With the faults gone the next run works again.
    Reinicia();
    Executa(e);
    if (!e.resposta.empty()) {
      EXPECT_EQ(StatusErro.codigo, 0);
    }
  }
}

}  // namespace
