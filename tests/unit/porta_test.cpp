// Naming, opening, finding and closing the port.
#include <gtest/gtest.h>

#include <string>

#include "link/estado_porta.h"
#include "link/localiza_porta.h"
#include "nucleo_teste.h"
#include "satqelmo.h"
#include "state/buffer_retorno.h"
#include "state/status_erro.h"

namespace {

const std::string kFalhaPorta = "Erro ao tentar abrir a porta de comunicacao!!";
// The texts are compared byte by byte, with the accented letter as the single byte 0xE3. The
// escape ends by itself because the "o" after it is no hexadecimal digit.
const std::string kSemSAT =
    "VANTIX n\xe3o encontrou um SAT QELMO no barramento USB!\n";

class PortaTeste : public NucleoTeste {
 protected:
  int Aberturas(const std::string& porta) {
    int n = 0;
    // Adds 1 for each matching record. Attempts that failed count too, because the platform
    // records an open before deciding its result.
    for (auto& c : r().chamadas) n += c == "abre:\\\\.\\" + porta;
    return n;
  }
  bool Contem(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  }
};

TEST_F(PortaTeste, PortaAbertaNaoETocada) {
  LigaLog();
  AbreSerialSAT(3, 0, 0, 0, 0);
  ASSERT_EQ(AbrePortaSerial(), 1);
  const auto chamadas = r().chamadas.size();
  const auto entradas = Log().size();
  // A stale error is planted so that the last checks prove the early return for an open port also
  // clears the status.
  DefineStatus(32768, "velho");
  EXPECT_EQ(AbrePortaSerial(), 1);
  EXPECT_EQ(r().chamadas.size(), chamadas);
  EXPECT_EQ(Log().size(), entradas);
  EXPECT_EQ(StatusErro.codigo, 0);
  EXPECT_STREQ(StatusErro.mensagem, "");
}

TEST_F(PortaTeste, SemNomeESemSAT) {
  LigaLog();
  // The scripted platform numbers its handles from 100, so 77 can only be this marker. With no
  // name and no SAT found, the field is left alone, unlike a failed open of a named port, which
  // leaves `kSemPorta`.
  EstadoPorta.HandlePorta = 77;  // whatever it held stays
  EXPECT_EQ(AbrePortaSerial(), 0);
  EXPECT_EQ(EstadoPorta.HandlePorta, 77);
  EXPECT_EQ(StatusErro.codigo, 1);
  EXPECT_EQ(std::string(StatusErro.mensagem), kFalhaPorta);
  EXPECT_FALSE(Contem(Log(), "porta: "));
  // The state is global, so the marker is removed before other code can take it for a port.
  EstadoPorta.HandlePorta = kSemPorta;
}

TEST_F(PortaTeste, AbreSerialSATSoNomeia) {
  struct Caso {
    int numero;
    const char* nome;
  };
  // The name has room for nine characters, "COM" and six more. 999999 and -99999 are six
  // characters long and fit; 1000000 and -100000 are seven and leave the name empty.
  const Caso casos[] = {{3, "COM3"},           {0, "COM0"},
                        {-1, "COM-1"},         {999999, "COM999999"},
                        {-99999, "COM-99999"}, {1000000, ""},
                        {-100000, ""},         {INT32_MIN, ""}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.numero);
    // The result is 0 even when the name did not fit, so the caller cannot tell from it; the
    // failure shows at the next command.
    EXPECT_EQ(AbreSerialSAT(c.numero, 1, 2, 3, 4), 0);
    EXPECT_STREQ(EstadoPorta.NomePorta, c.nome);
  }
  EXPECT_TRUE(r().chamadas.empty());
}

TEST_F(PortaTeste, NumeroQueNaoCabeNaoLevaAOutroDispositivo) {
  // A SAT is attached, but the host asked for a port that cannot be named:
  // the command fails without a search.
  LigaLog();
  r().portas = {PortaSAT("111", "COM3")};
  // COM3 is valid, present and named first, so a name wrongly kept after the second call would
  // show as an open of COM3.
  AbreSerialSAT(3, 0, 0, 0, 0);
  AbreSerialSAT(12345678, 0, 0, 0, 0);
  ConsultarSAT(1);
  EXPECT_EQ(StatusErro.codigo, 1);
  EXPECT_EQ(Aberturas("COM3"), 0);
  EXPECT_FALSE(Contem(Log(), "getFirts\n"));
  // A valid name makes the port usable again.
  AbreSerialSAT(3, 0, 0, 0, 0);
  Responde("000001|ok");
  ConsultarSAT(1);
  EXPECT_EQ(StatusErro.codigo, 0);
}

TEST_F(PortaTeste, AbreSerialSATDeOutraPortaFechaAAberta) {
  // Two SATs: COM3 is open when the host names COM4. The next command goes to
  // COM4; naming the open port again (before every command) keeps it.
  r().portasExistentes.insert("\\\\.\\COM4");
  AbreSerialSAT(3, 0, 0, 0, 0);
  Responde("000001|ok");
  ConsultarSAT(1);
  ASSERT_EQ(EstadoPorta.PortaAberta, 1);
  AbreSerialSAT(3, 0, 0, 0, 0);
  EXPECT_EQ(EstadoPorta.PortaAberta, 1);
  EXPECT_EQ(Aberturas("COM3"), 1);

  EXPECT_EQ(AbreSerialSAT(4, 0, 0, 0, 0), 0);
  EXPECT_EQ(EstadoPorta.PortaAberta, 0);
  // Checks the platform's own set of handles, not just the flag, so a port marked closed but still
  // held would be noticed.
  EXPECT_TRUE(r().abertas.empty());
  Responde("000002|ok");
  ConsultarSAT(2);
  EXPECT_EQ(Aberturas("COM4"), 1);
  // Looks the path up by the current handle, which proves that the command went through the new
  // port and not through a stale handle.
  EXPECT_EQ(r().caminhos[EstadoPorta.HandlePorta], "\\\\.\\COM4");
  // A name that does not fit closes it too: no device is named then.
  AbreSerialSAT(12345678, 0, 0, 0, 0);
  EXPECT_EQ(EstadoPorta.PortaAberta, 0);
}

TEST_F(PortaTeste, AbrirCOM3RegistraOCaminhoEConfigura) {
  LigaLog();
  AbreSerialSAT(3, 0, 0, 0, 0);
  EXPECT_EQ(AbrePortaSerial(), 1);
  EXPECT_STREQ(EstadoPorta.CaminhoDispositivo, "\\\\.\\COM3");
  // The exact list also covers the configuration values: a wrong set of timeouts would make the
  // scripted call fail and add an error entry here.
  EXPECT_EQ(Log(),
            (std::vector<std::string>{"porta: ", "\\\\.\\COM3", "\r\n"}));
  // The order matters: the line is configured and old input discarded before the timeouts are set,
  // and nothing else is called.
  EXPECT_EQ(r().chamadas,
            (std::vector<std::string>{"abre:\\\\.\\COM3", "linha", "descarta",
                                      "esvazia", "tempos"}));
}

TEST_F(PortaTeste, CaminhoQueNaoCabeNaoEAbertoEDizPorque) {
  // Room for "\\.\COM3" and its terminator, not one byte more.
  LigaLog();
  r().tamanhoCaminho = 9;
  // COM12 exists, so only the length can stop it: its path has 9 characters and needs 10 bytes
  // with the terminator.
  r().portasExistentes.insert("\\\\.\\COM12");
  AbreSerialSAT(3, 0, 0, 0, 0);
  EXPECT_EQ(AbrePortaSerial(), 1);
  FechaPorta();
  // Forgets the first port's open and close, so the empty list below speaks of COM12 alone.
  r().chamadas.clear();

  AbreSerialSAT(12, 0, 0, 0, 0);
  EXPECT_EQ(AbrePortaSerial(), 0);
  EXPECT_EQ(StatusErro.codigo, 1);
  EXPECT_EQ(StatusErro.mensagem, kFalhaPorta);
  EXPECT_TRUE(r().chamadas.empty());
  EXPECT_EQ(
      Log().back(),
      "Porta n\xe3o aberta: o caminho passa de 8 bytes: \\\\.\\COM12\r\n");
}

TEST_F(PortaTeste, PassosDeConfiguracaoQueFalhamSoSaoLogados) {
  LigaLog();
  // Makes the four steps after the open fail together. The four error entries below show that one
  // failed step does not keep the next from running, and that the port still counts as open.
  r().falhas = {"linha", "descarta", "esvazia", "tempos"};
  AbreSerialSAT(3, 0, 0, 0, 0);
  EXPECT_EQ(AbrePortaSerial(), 1);
  EXPECT_EQ(StatusErro.codigo, 0);
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "porta: ", "\\\\.\\COM3", "\r\n", "SetCommState Error",
                       "PurgeComm Error", "FlushFileBuffers Error",
                       "SetCommTimeouts Error"}));
}

TEST_F(PortaTeste, PortaInexistenteOuOcupada) {
  for (bool ocupada : {false, true}) {
    SCOPED_TRACE(ocupada);
    r().portasOcupadas.clear();
    if (ocupada) r().portasOcupadas = {"\\\\.\\COM3"};
    // COM4 is not among the existing paths, while COM3 exists but is held by another process; both
    // must end in the same error and leave no handle.
    AbreSerialSAT(ocupada ? 3 : 4, 0, 0, 0, 0);
    EXPECT_EQ(AbrePortaSerial(), 0);
    EXPECT_EQ(EstadoPorta.PortaAberta, 0);
    EXPECT_EQ(EstadoPorta.HandlePorta, kSemPorta);
    EXPECT_EQ(StatusErro.codigo, 1);
  }
}

TEST_F(PortaTeste, BuscaAutomaticaUsaOPrimeiroSATEGuardaONome) {
  LigaLog();
  // Replaces the default set, so COM3 is gone and only a port found by the search can be opened.
  r().portasExistentes = {"\\\\.\\COM7", "\\\\.\\COM8"};
  r().portas = {PortaSAT("900001", "COM7"), PortaSAT("900002", "COM8")};
  Responde("000001|ok");
  testing::internal::CaptureStdout();
  ConsultarSAT(1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Port: COM7   Serial number: 900001\n");
  EXPECT_EQ(StatusErro.codigo, 0);
  EXPECT_STREQ(EstadoPorta.NomePorta, "COM7");
  EXPECT_TRUE(Contem(Log(), "getFirts\n"));
  EXPECT_TRUE(Contem(Log(), "USB\\VID_0525&PID_A4A7&REV_2499"));

  CloseSerial();
  // Marks where the second command's entries begin. The name found by the first search survives
  // the close, so COM7 is opened a second time without another "getFirts" entry.
  const auto entradas = Log().size();
  Responde("000001|ok");
  ConsultarSAT(1);
  EXPECT_EQ(Aberturas("COM7"), 2);
  auto log = Log();
  EXPECT_EQ(std::count(log.begin() + entradas, log.end(), "getFirts\n"), 0);
}

TEST_F(PortaTeste, QuaisDispositivosSaoSAT) {
  // Changes only the instance id and leaves the matching hardware id, so a refusal can come from
  // the instance id alone.
  auto comId = [](std::string id) {
    DispositivoPorta d = PortaSAT("x", "COM3");
    d.idInstancia = id;
    return d;
  };
  auto semHardware = PortaSAT("9", "COM3");
  semHardware.temIdHardware = false;
  auto minusculas = PortaSAT("9", "COM3");
  minusculas.primeiroIdHardware = "USB\\Vid_0525&Pid_a4a7&Rev_2499&MI_00";
  auto chaveFechada = PortaSAT("8", "COM4");
  // The devices to be skipped are on COM4, so taking one by mistake would give a name other than
  // the expected COM3.
  chaveFechada.chaveAbre = false;
  auto semId = PortaSAT("8", "COM4");
  semId.temIdInstancia = false;
  struct Caso {
    const char* nome;
    std::vector<DispositivoPorta> portas;
    const char* achado;  // null: none
  };
  // A device whose key or instance id cannot be read is passed over, but one with the right
  // instance id and another revision ends the search, even with a good SAT after it. The instance
  // id must match in case and from its first character; the hardware id may differ in case and
  // have a suffix.
  const Caso casos[] = {
      {"revisao certa", {PortaSAT("1", "COM3")}, "COM3"},
      {"ids de hardware ilegiveis", {semHardware}, "COM3"},
      {"forma em minusculas", {minusculas}, "COM3"},
      {"outra revisao primeiro para a busca",
       {PortaSAT("1", "COM4", "2500"), PortaSAT("2", "COM3")},
       nullptr},
      {"prefixo mais adiante",
       {comId("X\\USB\\VID_0525&PID_A4A7\\1")},
       nullptr},
      {"outra caixa", {comId("usb\\vid_0525&pid_a4a7\\1")}, nullptr},
      {"outro fabricante", {comId("USB\\VID_1234&PID_A4A7\\1")}, nullptr},
      {"chave que nao abre e pulada",
       {chaveFechada, PortaSAT("2", "COM3")},
       "COM3"},
      {"id ilegivel e pulado", {semId, PortaSAT("2", "COM3")}, "COM3"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    r().portas = c.portas;
    char* achado = LocalizaPortaSAT();
    if (c.achado == nullptr) {
      EXPECT_EQ(achado, nullptr);
    } else {
      ASSERT_NE(achado, nullptr);
      EXPECT_STREQ(achado, c.achado);
    }
    // The name found belongs to the caller and is released here; for the cases with no match this
    // frees null, which does nothing.
    std::free(achado);
  }
}

TEST_F(PortaTeste, NomeDePortaIlegivelOuLongoDemaisNaoNomeiaNada) {
  auto ilegivel = PortaSAT("1", "COM3");
  ilegivel.temNomePorta = false;
  auto longo = PortaSAT("1", "COM123456789");
  for (const auto& d : {ilegivel, longo}) {
    // A good SAT follows the one with the bad name, so a null result shows that the search does
    // not go on to the next device.
    r().portas = {d, PortaSAT("2", "COM3")};
    EXPECT_EQ(LocalizaPortaSAT(), nullptr);
  }
  r().portas = {PortaSAT("1", "COM123456")};  // nine characters fit
  char* achado = LocalizaPortaSAT();
  ASSERT_NE(achado, nullptr);
  EXPECT_STREQ(achado, "COM123456");
  std::free(achado);
}

TEST_F(PortaTeste, LogDaBusca) {
  LigaLog();
  DispositivoUSB hub{true, "USB\\ROOT_HUB30\\4&1", true, true,
                     "USB\\ROOT_HUB30"};
  DispositivoUSB outro{true, "USB\\VID_0525&PID_1111\\1", true, true,
                       "USB\\VID_0525&PID_1111&REV_0001"};
  DispositivoUSB ilegivel{false, "", true, true, ""};
  DispositivoUSB sat{true, "USB\\VID_0525&PID_A4A7\\5", true, true,
                     "USB\\VID_0525&PID_A4A7&REV_2499"};
  DispositivoUSB depois{true, "USB\\VID_9999&PID_0001\\1", true, true, "x"};
  // `hub` leaves one entry, `outro` and `sat` two each and `ilegivel` none. `depois` is missing
  // from the log because this pass stops at the SAT.
  r().usb = {hub, outro, ilegivel, sat, depois};
  r().portas = {PortaSAT("1", "COM4", "2500")};
  EXPECT_EQ(LocalizaPortaSAT(), nullptr);
  EXPECT_EQ(Log(),
            (std::vector<std::string>{
                "USB\\ROOT_HUB30\\4&1", "USB\\VID_0525&PID_1111\\1",
                "USB\\VID_0525&PID_1111&REV_0001", "USB\\VID_0525&PID_A4A7\\5",
                "USB\\VID_0525&PID_A4A7&REV_2499", "getFirts\n",
                "USB\\VID_0525&PID_A4A7&REV_2500",
                "VANTIX n\xe3o encontrou um SAT QELMO no barramento "
                "USB...!\n"}));
}

TEST_F(PortaTeste, ListasQueNaoSeObtem) {
  LigaLog();
  r().listaUSBFalha = true;
  r().listaPortasFalha = true;
  EXPECT_EQ(LocalizaPortaSAT(), nullptr);
  // Failing to get the USB list does not stop the search of the serial ports, which still logs
  // "getFirts". The closing text also differs from the one logged for a SAT of another revision.
  EXPECT_EQ(Log(),
            (std::vector<std::string>{"hDevInfo == INVALID_HANDLE_VALUE \n",
                                      "getFirts\n", kSemSAT}));
}

TEST_F(PortaTeste, CloseSerial) {
  EXPECT_EQ(CloseSerial(), 0);
  EXPECT_EQ(EstadoPorta.PortaAberta, 0);
  EXPECT_EQ(EstadoPorta.HandlePorta, kSemPorta);
  AbreSerialSAT(3, 0, 0, 0, 0);
  ASSERT_EQ(AbrePortaSerial(), 1);
  // A nonzero result means that a port was really closed; the calls before and after it find none
  // open and give 0. The name stays, so the next command can open the port again.
  EXPECT_NE(CloseSerial(), 0);
  EXPECT_EQ(CloseSerial(), 0);
  EXPECT_STREQ(EstadoPorta.NomePorta, "COM3");
}

TEST_F(PortaTeste, SequenciaSobreviveAoFechamento) {
  AbreSerialSAT(3, 0, 0, 0, 0);
  Responde("000001|ok");
  ConsultarSAT(1);
  CloseSerial();
  Responde("000001|ok");
  ConsultarSAT(1);
  ASSERT_EQ(r().escritos.size(), 2u);
  // The second write is the frame sent after the port was closed and opened again; the 1 at offset
  // 1 shows that the count went on instead of starting over.
  EXPECT_EQ(r().escritos[1][1], '\x01');
}

TEST_F(PortaTeste, DescarregarFechaSoAPortaAberta) {
  AbreSerialSAT(3, 0, 0, 0, 0);
  ASSERT_EQ(AbrePortaSerial(), 1);
  DescarregaBiblioteca();
  EXPECT_EQ(r().chamadas.back(), "fecha");
  EXPECT_EQ(EstadoPorta.PortaAberta, 0);
  // The size of the call record is kept so that a second unload, with no port open, can be shown
  // to reach the platform with no further close.
  const auto chamadas = r().chamadas.size();
  DescarregaBiblioteca();
  EXPECT_EQ(r().chamadas.size(), chamadas);
  // Leaves the library loaded again for whatever runs after this test in the same process.
  CarregaBiblioteca();
}

}  // namespace
