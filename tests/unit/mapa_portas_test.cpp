// GetPortaSAT and GetMapaPortasSAT over scripted SATs, one device model per
// port.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "api/sessao.h"
#include "link/estado_porta.h"
#include "nucleo_teste.h"
#include "satqelmo.h"

namespace {

// Anexa turns a list of SatRoteirizado into the ports that the scripted platform lists, opens or
// holds busy, and installs a write hook that queues the reply fitting the port written to. The
// tests call the two exports through Porta and Mapa, then check the returned block, the ports
// probed, the log and what EstadoPorta holds afterwards. A returned block belongs to the caller
// and is released with free, in TomaBloco or in the test itself. Cases that differ only in the
// attached devices sit in the CasoMapa table; the tests after it cover log lines, block sizes,
// limits and failures.
enum class Atende {
  responde,    // its serial number, result code 10000
  codigoErro,  // result code 10001, the serial-number field present
  mudo,        // never answers: the exchange times out (9999)
  ocupada,     // its port is held by another process
};

// Keeps apart what the device tree says (dispositivo) and what the SAT answers (serieNaResposta),
// because the search goes by the answer: a port listed as 777 that replies with an empty serial
// number is not found under 777.
struct SatRoteirizado {
  DispositivoPorta dispositivo;
  Atende atende = Atende::responde;
  std::string serieNaResposta;
};

// The usual SAT, whose device tree and reply agree on the serial number.
SatRoteirizado Sat(const std::string& porta, const std::string& serie,
                   Atende atende = Atende::responde) {
  return {PortaSAT(serie, porta), atende, serie};
}

// Its device tree knows it as 777; its reply's serial-number field is empty.
SatRoteirizado SatSemSerie(const std::string& porta) {
  return {PortaSAT("777", porta), Atende::responde, ""};
}

// The device would still answer, with serial number 000, so a port probed by mistake shows up as
// an extra entry in consultadas_ and in the map instead of going unnoticed.
SatRoteirizado NaoSAT(DispositivoPorta d) {
  return {std::move(d), Atende::responde, "000"};
}

// The prefix is four characters long; the write hook in Anexa relies on that when it strips it
// with substr(4).
std::string Caminho(const std::string& porta) { return "\\\\.\\" + porta; }

// The status reply of a SAT, shortened after the serial-number field.
std::string Resposta(const std::string& sessao, Atende atende,
                     const std::string& serie) {
  // 10001 is no multiple of 1000, so the serial number is not taken from such a reply although its
  // field is filled.
  const char* codigo = atende == Atende::codigoErro ? "10001" : "10000";
  return sessao + "|" + codigo + "|Resposta com Sucesso.|0000|" +
         "Resposta com Sucesso.|" + serie + "|DHCP|10.0.0.2|";
}

// A block handed to the host, as text, released as the host does.
std::optional<std::string> TomaBloco(char* bloco) {
  // Null becomes nullopt, which lets a test tell "no block" from a block that holds an empty text.
  if (bloco == nullptr) return std::nullopt;
  std::string texto = bloco;
  std::free(bloco);
  return texto;
}

class MapaTeste : public NucleoTeste {
 protected:
  // Many tests compare NomePorta with COM9 at the end: finding it there shows that no listed port
  // was tried.
  void SetUp() override {
    NucleoTeste::SetUp();
    // The host named a port of its own before.
    AbreSerialSAT(9, 0, 0, 0, 0);
  }

  // The exports, with what they write to standard output kept in saida_.
  char* Porta(const char* procurado, std::int32_t sessao, const char* codigo) {
    // gtest allows one capture of standard output at a time, so it is opened and closed around the
    // single call. The block is passed on as it is; the caller has to free it.
    testing::internal::CaptureStdout();
    char* porta = GetPortaSAT(procurado, sessao, codigo);
    saida_ = testing::internal::GetCapturedStdout();
    return porta;
  }
  char* Mapa(const char* codigo) {
    testing::internal::CaptureStdout();
    char* mapa = GetMapaPortasSAT(codigo);
    saida_ = testing::internal::GetCapturedStdout();
    return mapa;
  }

  // Replaces the whole set of ports, so a test that also needs COM9 to exist must insert it after
  // this call. The records of earlier probes are not reset: a test that attaches twice or calls an
  // export twice clears consultadas_ itself where it matters.
  void Anexa(const std::vector<SatRoteirizado>& sats) {
    // Kept as a member because the hook below runs long after this call, when the argument, often
    // a temporary, is gone.
    sats_ = sats;
    r().portas.clear();
    r().portasExistentes.clear();
    r().portasOcupadas.clear();
    for (const SatRoteirizado& s : sats_) {
      r().portas.push_back(s.dispositivo);
      const std::string caminho = Caminho(s.dispositivo.nomePorta);
      r().portasExistentes.insert(caminho);
      // A busy port exists as well, so the attempt to open it fails for being held and not for
      // being absent.
      if (s.atende == Atende::ocupada) r().portasOcupadas.insert(caminho);
    }
    r().aoEscreverNaPorta = [this](const std::string& caminho,
                                   const std::string& quadro) {
      // Noted before the device is looked up, so a write to a port outside the list, such as COM9,
      // is recorded too.
      consultadas_.push_back(caminho.substr(4));
      // The lock count is sampled during the exchange itself; after the export returns it is back
      // to 0 and would prove nothing.
      travasNaTroca_.push_back(r().travas);
      for (const SatRoteirizado& s : sats_) {
        if (Caminho(s.dispositivo.nomePorta) != caminho) continue;
        // No reply is queued, so the exchange ends by its time limit.
        if (s.atende == Atende::mudo) return;
        // The six digits of the session number start at offset 8 of the request frame. They are
        // echoed so that the reply belongs to its request, as 000007 does for session 7.
        r().leituras.push_back(QuadroDados(
            Resposta(quadro.substr(8, 6), s.atende, s.serieNaResposta)));
        return;
      }
    };
  }

  // Every probed port is closed on return, the lock left.
  void EsperaPortaFechada() {
    EXPECT_EQ(EstadoPorta.PortaAberta, 0);
    // The handle is checked along with the flag, since a stale handle could be used or closed
    // again later.
    EXPECT_EQ(EstadoPorta.HandlePorta, kSemPorta);
    EXPECT_TRUE(r().abertas.empty());
    EXPECT_EQ(r().travas, 0);
  }

  std::vector<SatRoteirizado> sats_;
  std::vector<std::string> consultadas_;  // ports written to, in order
  std::vector<int> travasNaTroca_;
  std::string saida_;
};

// --- The cases that differ only in the SATs attached ------------------------

struct CasoMapa {
  // One set of devices serves two calls, GetPortaSAT first and GetMapaPortasSAT second. The search
  // stops at its match while the map goes on to the last SAT, so the port left named can differ
  // between the two.
  const char* nome;
  std::vector<SatRoteirizado> sats;
  std::string procurado;
  std::optional<std::string> porta;  // what GetPortaSAT returns
  std::vector<std::string> consultadasPorta;
  // The last port tried, even if it could not be opened; COM9 when none was tried.
  std::string nomeDepoisPorta;
  std::optional<std::string> mapa;  // what GetMapaPortasSAT returns
  std::string nomeDepoisMapa;
};

// Prints the name of the case in place of the bytes of the struct.
void PrintTo(const CasoMapa& caso, std::ostream* saida) { *saida << caso.nome; }

// Works on its own copy and returns it, so that a row of the constant table can change one field
// inline. A lambda without captures converts to the function pointer.
DispositivoPorta Ajusta(DispositivoPorta d, void (*ajuste)(DispositivoPorta&)) {
  ajuste(d);
  return d;
}

// In OSegundoCasa the search for 222 writes to COM3 and COM4 and stops there, while the map also
// visits COM5 and leaves that name behind. An empty serial number in a reply matches an empty
// search, yet such a port is left out of the map.
const CasoMapa kCasosMapa[] = {
    {"SemSAT",
     {NaoSAT(Ajusta(PortaSAT("5", "COM1"),
                    [](DispositivoPorta& d) {
                      // Another vendor and product id: the port is not tried, and both calls
                      // return null with COM9 still named.
                      d.idInstancia = "USB\\VID_1A86&PID_7523\\5";
                    }))},
     "900001",
     std::nullopt,
     {},
     "COM9",
     std::nullopt,
     "COM9"},
    {"OSegundoCasa",
     {Sat("COM3", "111"), Sat("COM4", "222"), Sat("COM5", "333")},
     "222",
     "COM4",
     {"COM3", "COM4"},
     "COM4",
     "111:COM3;222:COM4;333:COM5;",
     "COM5"},
    {"NenhumCasa",
     {Sat("COM3", "111"), Sat("COM4", "222")},
     "444",
     std::nullopt,
     {"COM3", "COM4"},
     "COM4",
     "111:COM3;222:COM4;",
     "COM4"},
    {"SerieVaziaSoCasaComVazia",
     {SatSemSerie("COM3"), Sat("COM4", "222")},
     "",
     "COM3",
     {"COM3"},
     "COM3",
     "222:COM4;",
     "COM4"},
    {"SerieVaziaNaoCasaComOutra",
     {SatSemSerie("COM3"), Sat("COM4", "222")},
     "777",
     std::nullopt,
     {"COM3", "COM4"},
     "COM4",
     "222:COM4;",
     "COM4"},
    {"RespostaDeErro9999",
     {Sat("COM3", "111", Atende::mudo), Sat("COM4", "222")},
     "111",
     std::nullopt,
     {"COM3", "COM4"},
     "COM4",
     "222:COM4;",
     "COM4"},
    {"CodigoQueNaoEMilhar",
     {Sat("COM3", "111", Atende::codigoErro), Sat("COM4", "222")},
     "111",
     std::nullopt,
     {"COM3", "COM4"},
     "COM4",
     "222:COM4;",
     "COM4"},
    {"PortaOcupadaEPulada",
     {Sat("COM3", "111", Atende::ocupada), Sat("COM4", "222")},
     "222",
     "COM4",
     {"COM4"},
     "COM4",
     "222:COM4;",
     "COM4"},
    {"UltimaTentadaMesmoSemAbrir",
     {Sat("COM3", "111"), Sat("COM4", "222", Atende::ocupada)},
     "999",
     std::nullopt,
     {"COM3"},
     "COM4",
     "111:COM3;",
     "COM4"},
    {"OutraRevisaoEProcuradaTambem",
     {{PortaSAT("111", "COM3", "2500"), Atende::responde, "111"}},
     "111",
     "COM3",
     {"COM3"},
     "COM3",
     "111:COM3;",
     "COM3"},
    // Only a SAT-prefixed id with a key that opens and a port name that fits
    // NomePorta is probed.
    {"SoSATComPortaNomeavel",
     {NaoSAT(Ajusta(PortaSAT("111", "COM5"),
                    [](DispositivoPorta& d) {
                      // The same id as a SAT's but for the letter case, which shows that the
                      // prefix is compared exactly.
                      d.idInstancia = "USB\\Vid_0525&Pid_a4a7\\111";
                    })),
      NaoSAT(Ajusta(
          PortaSAT("111", "COM6"),
          [](DispositivoPorta& d) { d.idInstancia = "X" + d.idInstancia; })),
      NaoSAT(Ajusta(PortaSAT("111", "COM7"),
                    [](DispositivoPorta& d) { d.chaveAbre = false; })),
      NaoSAT(Ajusta(PortaSAT("111", "COM8"),
                    [](DispositivoPorta& d) { d.temIdInstancia = false; })),
      NaoSAT(Ajusta(PortaSAT("111", "COM1"),
                    [](DispositivoPorta& d) { d.temNomePorta = false; })),
      NaoSAT(PortaSAT("111", "COM1234567")), NaoSAT(PortaSAT("111", "")),
      Sat("COM4", "222")},
     "111",
     std::nullopt,
     {"COM4"},
     "COM4",
     "222:COM4;",
     "COM4"},
};

// MapaTeste already brings in testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class MapaCaso : public MapaTeste,
                 public testing::WithParamInterface<CasoMapa> {};

TEST_P(MapaCaso, PortaEMapa) {
  const CasoMapa& caso = GetParam();
  Anexa(caso.sats);

  // The search runs first, while COM9 is still the name set by the fixture; the map then starts
  // from whatever name the search left.
  EXPECT_EQ(TomaBloco(Porta(caso.procurado.c_str(), 1, "12345678")),
            caso.porta);
  EXPECT_EQ(consultadas_, caso.consultadasPorta);
  EXPECT_STREQ(EstadoPorta.NomePorta, caso.nomeDepoisPorta.c_str());
  EsperaPortaFechada();

  // Only the list of ports is emptied. travasNaTroca_ keeps growing, so the lock check at the end
  // covers the probes of both calls.
  consultadas_.clear();
  EXPECT_EQ(TomaBloco(Mapa("12345678")), caso.mapa);
  EXPECT_STREQ(EstadoPorta.NomePorta, caso.nomeDepoisMapa.c_str());
  EsperaPortaFechada();
  // Every probe ran under the lock.
  EXPECT_TRUE(std::all_of(travasNaTroca_.begin(), travasNaTroca_.end(),
                          [](int n) { return n == 1; }));
}

INSTANTIATE_TEST_SUITE_P(Casos, MapaCaso, testing::ValuesIn(kCasosMapa),
                         [](const testing::TestParamInfo<CasoMapa>& info) {
                           // gtest accepts only unique names made of letters, digits and
                           // underscores here, which limits what a new row may use as nome.
                           return std::string(info.param.nome);
                         });

// --- Lines, blocks and limits -----------------------------------------------

TEST_F(MapaTeste, LinhasDoLogDeGetPortaSAT) {
  LigaLog();
  Anexa({Sat("COM3", "111", Atende::ocupada), Sat("COM4", "222")});
  EXPECT_EQ(TomaBloco(Porta("222", 7, "87654321")), "COM4");
  // COM3 is busy and never answers, yet its serial number is printed: this line is built from the
  // device tree, before the port is opened.
  EXPECT_EQ(saida_,
            "Port: COM3   Serial number: 111\n"
            "Port: COM4   Serial number: 222\n");
  // Session 7 appears as six digits, and the reply is expected twice in the log.
  const std::string resposta = Resposta("000007", Atende::responde, "222");
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "Entered GetPortaSAT(222) @ 4242\r\n",
                       "Port found: COM3\r\n",
                       "porta: ",
                       "\\\\.\\COM3",
                       "\r\n",
                       "Could not open port COM3\r\n",
                       "Port found: COM4\r\n",
                       "porta: ",
                       "\\\\.\\COM4",
                       "\r\n",
                       "Openned port COM4\r\n",
                       "000007|ConsultarStatusOperacional|********",
                       resposta,
                       resposta,
                       "Exiting GetPortaSAT(222) @ 4242\r\n",
                   }));

  // The trace shows each probe as well; the activation code reaches neither.
  std::size_t pos = 0;
  for (const char* trecho :
       {"Entered GetPortaSAT(222) @ 4242\r\n", "Port found: COM3\r\n",
        "Could not open port COM3\r\n", "Port found: COM4\r\n",
        "Openned port COM4\r\n",
        "req -> 000007|ConsultarStatusOperacional|********\n", "ret <- ",
        "Exiting GetPortaSAT(222) @ 4242\r\n"}) {
    SCOPED_TRACE(trecho);
    // Each search starts where the preceding piece was found, so the pieces must appear in this
    // order, with other text allowed between them.
    pos = r().rastro.find(trecho, pos);
    ASSERT_NE(pos, std::string::npos);
  }
  // The code passed to the call must be nowhere in the trace, not merely masked in the request
  // line.
  EXPECT_EQ(r().rastro.find("87654321"), std::string::npos);
  EXPECT_EQ(LeArquivo(diretorio_ + "/log.txt").find("87654321"),
            std::string::npos);
}

TEST_F(MapaTeste, LinhasDoLogDeGetMapaPortasSAT) {
  LigaLog();
  Anexa({Sat("COM3", "111"), Sat("COM4", "222", Atende::ocupada),
         Sat("COM5", "333")});
  // Each probe draws a session number as GeraNumeroSessao does.
  DefineEstadoSorteio(1);
  // Draws in advance the two numbers the map will use. Afterwards both the history and the draw
  // state are set back, so that the call starts from the same point and repeats them.
  const std::int32_t primeira = NovoNumeroSessao();
  const std::int32_t segunda = NovoNumeroSessao();
  ReiniciaHistoricoSessoes();
  DefineEstadoSorteio(1);
  // Six digits and the terminator fit in the eight bytes.
  char sessao[2][8];
  std::snprintf(sessao[0], sizeof sessao[0], "%06d", primeira);
  std::snprintf(sessao[1], sizeof sessao[1], "%06d", segunda);

  EXPECT_EQ(TomaBloco(Mapa("87654321")), "111:COM3;333:COM5;");
  // Busy COM4 uses up no session number: the second one drawn goes to COM5.
  const std::string resposta[2] = {
      Resposta(sessao[0], Atende::responde, "111"),
      Resposta(sessao[1], Atende::responde, "333")};
  EXPECT_EQ(Log(),
            (std::vector<std::string>{
                "Entered GetMapaPortasSAT @ 4242\r\n",
                "Port found: COM3\r\n",
                "porta: ",
                "\\\\.\\COM3",
                "\r\n",
                "Openned port COM3\r\n",
                std::string(sessao[0]) + "|ConsultarStatusOperacional|********",
                resposta[0],
                resposta[0],
                "Port found: COM4\r\n",
                "porta: ",
                "\\\\.\\COM4",
                "\r\n",
                "Could not open port COM4\r\n",
                "Port found: COM5\r\n",
                "porta: ",
                "\\\\.\\COM5",
                "\r\n",
                "Openned port COM5\r\n",
                std::string(sessao[1]) + "|ConsultarStatusOperacional|********",
                resposta[1],
                resposta[1],
                // The exit line carries GetPortaSAT's words.
                "Exiting GetPortaSAT @ 4242\r\n",
            }));
  EXPECT_EQ(LeArquivo(diretorio_ + "/log.txt").find("87654321"),
            std::string::npos);
}

TEST_F(MapaTeste, ListaDePortasIndisponivel) {
  LigaLog();
  Anexa({Sat("COM3", "111")});
  // The list of ports fails even though Anexa attached a SAT, so the null results below do not
  // come from an empty tree.
  r().listaPortasFalha = true;
  // One USB device is given so that the scan has two ids to log.
  r().usb = {{true, "USB\\VID_0525&PID_A4A7\\111", true, true,
              "USB\\VID_0525&PID_A4A7&REV_2499"}};
  EXPECT_EQ(Porta("111", 1, "12345678"), nullptr);
  EXPECT_EQ(Mapa("12345678"), nullptr);
  // The USB scan runs first; no exit line follows the failure.
  const std::vector<std::string> varredura = {
      "USB\\VID_0525&PID_A4A7\\111", "USB\\VID_0525&PID_A4A7&REV_2499"};
  // Each call is expected to log its entry line followed by the two ids from the scan, and nothing
  // else.
  std::vector<std::string> esperado = {"Entered GetPortaSAT(111) @ 4242\r\n"};
  esperado.insert(esperado.end(), varredura.begin(), varredura.end());
  esperado.push_back("Entered GetMapaPortasSAT @ 4242\r\n");
  esperado.insert(esperado.end(), varredura.begin(), varredura.end());
  EXPECT_EQ(Log(), esperado);
  // The early return must also leave the lock, or the next export would find it taken.
  EXPECT_EQ(r().travas, 0);
  EXPECT_TRUE(consultadas_.empty());
  EXPECT_STREQ(EstadoPorta.NomePorta, "COM9");
}

TEST_F(MapaTeste, PortaDeixadaAbertaEFechadaAntes) {
  Anexa({Sat("COM3", "111")});
  // Anexa emptied the set of existing ports, so COM9 has to be put back before a command can open
  // it.
  r().portasExistentes.insert(Caminho("COM9"));
  // The write hook has no device for COM9 and queues nothing, so this reply is scripted
  // separately.
  Responde("000001|08000|SAT em opera\xe7\xe3o|0000||");
  ConsultarSAT(1);
  ASSERT_EQ(EstadoPorta.PortaAberta, 1);
  const PortaSerial deixada = EstadoPorta.HandlePorta;
  // Calls made so far are dropped, so that any "fecha" found below was made by GetPortaSAT.
  r().chamadas.clear();
  consultadas_.clear();

  EXPECT_EQ(TomaBloco(Porta("111", 2, "12345678")), "COM3");
  const auto abre = std::find(r().chamadas.begin(), r().chamadas.end(),
                              "abre:" + Caminho("COM3"));
  ASSERT_NE(abre, r().chamadas.end());
  // Searches just the calls before COM3 was opened. std::find returns abre when there is no match,
  // so being different from it means that a close came first.
  EXPECT_NE(std::find(r().chamadas.begin(), abre, "fecha"), abre);
  // Shows that the handle closed was the one left open and not some other.
  EXPECT_EQ(r().abertas.count(deixada), 0u);
  EXPECT_EQ(consultadas_, std::vector<std::string>{"COM3"});
  EsperaPortaFechada();
}

TEST_F(MapaTeste, SemSATNaArvoreAPortaAbertaFicaAberta) {
  // The tree lists no SAT (or cannot be read): the port the host had open
  // stays open under its name, and the next command uses it.
  Anexa({});
  r().portasExistentes.insert(Caminho("COM9"));
  Responde("000001|08000|SAT em opera\xe7\xe3o|0000||");
  ConsultarSAT(1);
  ASSERT_EQ(EstadoPorta.PortaAberta, 1);
  const PortaSerial aberta = EstadoPorta.HandlePorta;
  // Runs first with a readable but empty tree, then with one that cannot be read; the same open
  // port has to survive all four calls.
  for (bool listaFalha : {false, true}) {
    SCOPED_TRACE(listaFalha);
    r().listaPortasFalha = listaFalha;
    EXPECT_EQ(Mapa("12345678"), nullptr);
    EXPECT_EQ(Porta("111", 2, "12345678"), nullptr);
    EXPECT_EQ(EstadoPorta.PortaAberta, 1);
    // An unchanged handle rules out that the port was closed and opened again under the same name.
    EXPECT_EQ(EstadoPorta.HandlePorta, aberta);
    EXPECT_STREQ(EstadoPorta.NomePorta, "COM9");
  }
}

TEST_F(MapaTeste, ComparacaoExata) {
  Anexa({Sat("COM3", "Abc0012")});
  // The variants change letter case, drop or add a zero, add a blank at either end, and shorten or
  // lengthen the text, so a comparison that folds case, trims, or matches a prefix would fail.
  for (const char* procurado : {"abc0012", "ABC0012", "Abc012", "0Abc0012",
                                " Abc0012", "Abc0012 ", "Abc001", "Abc00123"}) {
    SCOPED_TRACE(procurado);
    EXPECT_EQ(Porta(procurado, 1, "12345678"), nullptr);
  }
  EXPECT_EQ(TomaBloco(Porta("Abc0012", 1, "12345678")), "COM3");
}

TEST_F(MapaTeste, SerieProcuradaTiradaDaRespostaAnterior) {
  // The host cuts the serial number out of an earlier reply in place and
  // passes a pointer into BufferRetorno, where the first probe's reply, of
  // the same layout, puts another serial number on the same spot.
  Anexa({Sat("COM3", "111"), Sat("COM4", "222")});
  AbreSerialSAT(4, 0, 0, 0, 0);
  // The separators are part of the search so that only a whole field equal to 222 is found.
  char* serie = std::strstr(ConsultarStatusOperacional(1, "12345678"), "|222|");
  ASSERT_NE(serie, nullptr);
  // Steps over the leading '|'; the closing one, three characters on, is then replaced by the
  // terminator.
  ++serie;
  serie[3] = '\0';
  // COM3 is probed first and its reply writes 111 where serie points. A comparison against that
  // live memory would find 111 equal to itself and return COM3, so the searched text has to be
  // kept before the first probe.
  EXPECT_EQ(TomaBloco(Porta(serie, 2, "12345678")), "COM4");
  // The first COM4 comes from the status command above, the other two entries from the search.
  EXPECT_EQ(consultadas_, (std::vector<std::string>{"COM4", "COM3", "COM4"}));
  EXPECT_STREQ(EstadoPorta.NomePorta, "COM4");
}

TEST_F(MapaTeste, TextosNulosSaoVazios) {
  LigaLog();
  Anexa({Sat("COM3", "111"), SatSemSerie("COM4")});
  // A null serial number searches for the empty one: COM3 answers 111 and is passed over, COM4
  // answers with an empty field and matches.
  EXPECT_EQ(TomaBloco(Porta(nullptr, 1, nullptr)), "COM4");
  EXPECT_EQ(Log().front(), "Entered GetPortaSAT() @ 4242\r\n");
  EXPECT_EQ(TomaBloco(Mapa(nullptr)), "111:COM3;");
}

TEST_F(MapaTeste, BlocosDoTamanhoCerto) {
  Anexa({Sat("COM3", "111"), Sat("COM12", "222")});
  char* porta = Porta("222", 1, "12345678");
  ASSERT_NE(porta, nullptr);
  // Six bytes are compared so that the terminator is included; the explicit length keeps
  // std::string from stopping at it.
  EXPECT_EQ(std::string(porta, 6), std::string("COM12\0", 6));
  std::free(porta);
  EXPECT_EQ(r().blocosHost, std::vector<std::size_t>{6});

  // One short entry still gets the whole 1024 bytes, zero after the text.
  Anexa({Sat("COM3", "111")});
  char* mapa = Mapa("12345678");
  ASSERT_NE(mapa, nullptr);
  // blocosHost accumulates over the test, so the 6 of the first block is still in front.
  EXPECT_EQ(r().blocosHost, (std::vector<std::size_t>{6, 1024}));
  // "111:COM3;" takes 9 characters, which leaves 1015 zero bytes to check.
  EXPECT_EQ(std::string(mapa, 1024), "111:COM3;" + std::string(1024 - 9, '\0'));
  std::free(mapa);
}

TEST_F(MapaTeste, SerieLongaCortadaSoNaLinhaDoLog) {
  LigaLog();
  const std::string longa(200, '7');
  // The line takes 127 characters: the serial number gives way.
  const std::string cabe = longa.substr(0, 127 - 30);
  // The fixed parts of the line take 30 characters, 20 before the serial number and 10 after it,
  // so 97 digits fit. COM3 carries exactly those 97 and is probed but not matched, since the
  // search compares all 200.
  Anexa({Sat("COM3", cabe), Sat("COM4", longa)});
  EXPECT_EQ(TomaBloco(Porta(longa.c_str(), 1, "12345678")), "COM4");
  const std::vector<std::string> log = Log();
  EXPECT_EQ(log.front(), "Entered GetPortaSAT(" + cabe + ") @ 4242\r\n");
  EXPECT_EQ(log.back(), "Exiting GetPortaSAT(" + cabe + ") @ 4242\r\n");
  // Confirms that the line is filled up to its limit and not cut earlier than needed.
  EXPECT_EQ(log.front().size(), 127u);
  EXPECT_EQ(consultadas_, (std::vector<std::string>{"COM3", "COM4"}));
}

TEST_F(MapaTeste, ListaNuncaPassaDe1023NemCortaUmaEntrada) {
  // serial + ":COM3;" is 1023 characters: it fits exactly.
  Anexa({Sat("COM3", std::string(1017, '1'))});
  char* mapa = Mapa("12345678");
  ASSERT_NE(mapa, nullptr);
  EXPECT_EQ(std::strlen(mapa), 1023u);
  // The terminator takes the last of the 1024 bytes.
  EXPECT_EQ(mapa[1023], '\0');
  std::free(mapa);

  // One character more, and there is nothing to list: no block at all.
  r().blocosHost.clear();
  // 1018 characters and the 6 of ":COM3;" make 1024, which leaves no room for the terminator.
  Anexa({Sat("COM3", std::string(1018, '1'))});
  EXPECT_EQ(Mapa("12345678"), nullptr);
  EXPECT_TRUE(r().blocosHost.empty());

  // The list ends at the last entry that fits; none after it is written,
  // though every SAT is still probed.
  const std::string a(500, 'a'), b(500, 'b'), c(500, 'c');
  // The first two entries take 506 characters each, 1012 together, and the third would bring the
  // list to 1518. "1:COM6;" has just 7 and would still fit within 1023, yet it is left out because
  // the list has already ended.
  Anexa({Sat("COM3", a), Sat("COM4", b), Sat("COM5", c), Sat("COM6", "1")});
  // Forgets the probes of the two maps above, so that the list below shows this call alone.
  consultadas_.clear();
  EXPECT_EQ(TomaBloco(Mapa("12345678")), a + ":COM3;" + b + ":COM4;");
  EXPECT_EQ(consultadas_,
            (std::vector<std::string>{"COM3", "COM4", "COM5", "COM6"}));
  EXPECT_STREQ(EstadoPorta.NomePorta, "COM6");
}

TEST_F(MapaTeste, BlocoQueNaoSeAlocaDaNenhum) {
  Anexa({Sat("COM3", "111"), Sat("COM4", "222")});
  // From here on the platform refuses a block for the host, while opening, writing and reading
  // still work.
  r().falhas.insert("blocoHost");
  // The SAT was found: the walk ends there and the port stays named.
  EXPECT_EQ(Porta("111", 1, "12345678"), nullptr);
  // COM4 is not probed: the failed allocation is not taken for a serial number that did not match.
  EXPECT_EQ(consultadas_, std::vector<std::string>{"COM3"});
  EXPECT_STREQ(EstadoPorta.NomePorta, "COM3");

  // The list is none, not a list with a hole: no second attempt.
  consultadas_.clear();
  EXPECT_EQ(Mapa("12345678"), nullptr);
  EXPECT_EQ(consultadas_, (std::vector<std::string>{"COM3", "COM4"}));
  // The calls are not cleared in between, so the count covers both exports, with one attempt each.
  EXPECT_EQ(std::count(r().chamadas.begin(), r().chamadas.end(), "blocoHost"),
            2);
  EsperaPortaFechada();
}

}  // namespace
