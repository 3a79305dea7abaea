// The simulator library's own parts without a host: a device on its line's
// timeline, read at given instants, and the options text.
#include <gtest/gtest.h>

#include <memory>

#include "apoio.h"
#include "sim/biblioteca/equipamento.h"
#include "sim/biblioteca/opcoes_biblioteca.h"

namespace {

using satsim::ConfiguracaoEquipamento;
using satsim::Equipamento;
using satsim::ModoFalha;
using satsim_teste::Bytes;
using satsim_teste::ParaBytes;
using satsim_teste::QuadroPedido;

// A device with one fault mode on an explicit timeline: instants are plain millisecond numbers the
// tests pass in, so nothing sleeps. intervaloMs stays at 20, which the trickle and switch-off
// tests count on.
std::unique_ptr<Equipamento> Faz(ModoFalha modo, int atrasoMs = 1000) {
  ConfiguracaoEquipamento c;
  c.falha.modo = modo;
  c.falha.atrasoMs = atrasoMs;
  c.falha.intervaloMs = 20;
  c.nomePorta = "COM3";
  // Built before the next statement moves c away, since it reads c.dispositivo.
  auto d = std::make_unique<satsim::Dispositivo>(c.dispositivo);
  return std::make_unique<Equipamento>(std::move(c), std::move(d));
}

// Everything that has arrived by `agora`.
Bytes Le(Equipamento& e, std::int64_t agora) {
  // Chega has to come first: it brings in what is due by `agora`, and Recebidos then sizes the
  // buffer. Retira takes those bytes out, so a later call returns only newer ones.
  e.Chega(agora);
  Bytes b(e.Recebidos());
  std::int64_t chegada = 0;
  b.resize(e.Retira(b.data(), static_cast<std::uint32_t>(b.size()), &chegada));
  return b;
}

const Bytes kConsulta = QuadroPedido(0, ParaBytes("000001|ConsultarSAT"));

// The request is complete at 1000 with atrasoMs at 1500 in all three cases. Only ModoFalha::atraso
// adds it, giving 2500; without a fault the reply is there at 1000 already.
TEST(Equipamento, RespostaChegaQuandoAFalhaManda) {
  struct Caso {
    ModoFalha modo;
    std::int64_t chega;  // when the reply's first byte arrives; -1: never
  };
  for (const Caso& c :
       {Caso{ModoFalha::nenhuma, 1000}, Caso{ModoFalha::atraso, 2500},
        Caso{ModoFalha::silencio, -1}}) {
    SCOPED_TRACE(static_cast<int>(c.modo));
    auto e = Faz(c.modo, 1500);
    ASSERT_TRUE(e->Recebe(kConsulta, 1000));
    if (c.chega < 0) {
      EXPECT_EQ(e->ProximaChegada(), satsim::kNunca);
      EXPECT_TRUE(Le(*e, 1'000'000).empty());
      continue;
    }
    EXPECT_EQ(e->ProximaChegada(), c.chega);
    // One millisecond early there must be nothing, which pins the arrival to the exact instant.
    EXPECT_TRUE(Le(*e, c.chega - 1).empty());
    const Bytes r = Le(*e, c.chega);
    ASSERT_GT(r.size(), 13u);
    EXPECT_EQ(r[0], 1);
    EXPECT_NE(satsim_teste::ParaTexto(r).find("000001|08000|"),
              std::string::npos);
  }
}

TEST(Equipamento, RequisicaoEmPedacosEDescarteSoDoQueChegou) {
  auto e = Faz(ModoFalha::atraso, 100);
  // The frame in two writes: answered when it is whole.
  ASSERT_TRUE(e->Recebe({kConsulta.data(), 5}, 0));
  EXPECT_EQ(e->ProximaChegada(), satsim::kNunca);
  ASSERT_TRUE(e->Recebe({kConsulta.data() + 5, kConsulta.size() - 5}, 10));
  // The delay of 100 runs from the write that completes the frame, at 10, not from the first piece
  // at 0.
  EXPECT_EQ(e->ProximaChegada(), 110);
  // A purge before the reply arrives keeps it coming.
  e->Chega(50);
  e->Descarta();
  EXPECT_FALSE(Le(*e, 110).empty());
  // Bytes that arrived are gone with a purge.
  ASSERT_TRUE(
      e->Recebe(QuadroPedido(1, ParaBytes("000002|ConsultarSAT")), 200));
  // The reply is due at 200 + 100, so this call makes it arrived and the purge then drops it.
  e->Chega(300);
  e->Descarta();
  EXPECT_TRUE(Le(*e, 1000).empty());
}

TEST(Equipamento, GotejamentoUmByteACadaIntervaloAteONovoPedido) {
  auto e = Faz(ModoFalha::gotejamento);
  ASSERT_TRUE(e->Recebe(kConsulta, 0));
  EXPECT_EQ(Le(*e, 0).size(), 13u);  // the header declaring the length
  EXPECT_EQ(Le(*e, 19).size(), 0u);
  EXPECT_EQ(Le(*e, 100).size(), 5u);  // at 20, 40, 60, 80, 100
  // A new request ends the trickle; its own reply trickles afresh.
  ASSERT_TRUE(
      e->Recebe(QuadroPedido(1, ParaBytes("000002|ConsultarSAT")), 105));
  EXPECT_EQ(Le(*e, 105).size(), 13u);
  // The old trickle would have sent its next byte at 120 and the new one is due at 125, so silence
  // up to 124 shows that the first has stopped.
  EXPECT_EQ(Le(*e, 124).size(), 0u);
}

TEST(Equipamento, DesligaDepoisDaMetadeENadaMais) {
  auto e = Faz(ModoFalha::desliga);
  ASSERT_TRUE(e->Recebe(kConsulta, 0));
  EXPECT_FALSE(e->Desligado(0));
  EXPECT_FALSE(Le(*e, 0).empty());
  // 20 is one intervaloMs after the request. From then on Recebe returns false.
  EXPECT_TRUE(e->Desligado(20));
  EXPECT_FALSE(e->Recebe(kConsulta, 30));
}

TEST(OpcoesBiblioteca, PalavrasComAspasEPortasPorDispositivo) {
  // Quotes keep a blank inside one word, backslashes stay literal, and blanks at the ends yield no
  // empty words.
  EXPECT_EQ(satsim::DivideArgumentos(
                "  --estado-arquivo \"C:\\Caixa 1\\s.estado\" --fabrica "),
            (std::vector<std::string>{"--estado-arquivo",
                                      "C:\\Caixa 1\\s.estado", "--fabrica"}));
  struct Caso {
    const char* texto;
    std::vector<int> portas;
  };
  // Numbering starts at 3 and each device without a port takes the one after its predecessor. A
  // --porta applies to the latest --serie, or to the first device when none has come yet: in the
  // fourth case 3 is the default, 11 is given to the second and 12 follows.
  for (const Caso& c : {
           Caso{"", {3}},
           Caso{"--dispositivos 3", {3, 4, 5}},
           Caso{"--porta 7 --dispositivos 2", {7, 8}},
           Caso{"--serie 1 --serie 2 --porta 11 --serie 3", {3, 11, 12}},
           Caso{"--porta=9 --serie 5", {9}},
       }) {
    SCOPED_TRACE(c.texto);
    satsim::OpcoesBiblioteca o;
    std::string erro;
    ASSERT_TRUE(satsim::LeOpcoesBiblioteca(c.texto, &o, &erro)) << erro;
    EXPECT_EQ(o.portas, c.portas);
  }
}

TEST(OpcoesBiblioteca, Recusadas) {
  // Beyond malformed values, ports may not repeat or run past 255: two devices from 255 would need
  // 256.
  for (const char* texto : {"--porta 0", "--porta 256", "--porta", "--porta 3x",
                            "--serie 1 --porta 4 --serie 2 --porta 4",
                            "--porta 255 --dispositivos 2", "--link /tmp/COM3",
                            "--sysfs /tmp/s", "--nada"}) {
    SCOPED_TRACE(texto);
    satsim::OpcoesBiblioteca o;
    std::string erro;
    EXPECT_FALSE(satsim::LeOpcoesBiblioteca(texto, &o, &erro));
    EXPECT_FALSE(erro.empty());
  }
}

TEST(OpcoesBiblioteca, SecaoDoIni) {
  // Blanks around the key and value and the CR are trimmed, and the next section's Opcoes is not
  // taken.
  EXPECT_EQ(satsim::OpcoesDoIni("GeraArqLog=1\r\n[SIMULADOR]\r\n"
                                " Opcoes = --falha silencio \r\n[outra]\r\n"
                                "Opcoes=--x\r\n"),
            "--falha silencio");
  EXPECT_EQ(satsim::OpcoesDoIni("[outra]\nOpcoes=--x\n"), "");
  // A key above the section's header does not belong to it.
  EXPECT_EQ(satsim::OpcoesDoIni("Opcoes=--x\n[simulador]\n"), "");
}

}  // namespace
