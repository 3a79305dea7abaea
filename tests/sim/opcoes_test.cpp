// satsim's command line.
#include "sim/opcoes.h"

#include <gtest/gtest.h>

namespace satsim {
namespace {

// Parses arguments that are expected to be good. The check is an EXPECT because an ASSERT cannot
// be used in a function that returns a value. When the parse leaves no device, a default one is
// added so that Primeiro has something to return; tests of the defaults therefore see the default
// member values of the configuration.
OpcoesSatsim Le(const std::vector<std::string>& a) {
  OpcoesSatsim o;
  std::string erro;
  EXPECT_TRUE(LeOpcoes(a, &o, &erro)) << erro;
  if (o.dispositivos.empty()) o.dispositivos.emplace_back();
  return o;
}

// Returns a reference into o, so the options must outlive it. Tests that keep the reference name
// the options first; the others read or copy a member within the same expression, before the
// temporary is gone.
const ConfiguracaoSimulador& Primeiro(const OpcoesSatsim& o) {
  return o.dispositivos.at(0).configuracao;
}

// Fixes the values a user gets without arguments. Other tests rely on them: the activation code
// 12345678 and the serial 900004019 appear elsewhere as what a device has when nothing is said.
TEST(Opcoes, PadroesSemArgumentos) {
  const OpcoesSatsim o = Le({});
  ASSERT_EQ(o.dispositivos.size(), 1u);
  const ConfiguracaoSimulador& c = Primeiro(o);
  EXPECT_EQ(c.dispositivo.numeroSerie, "900004019");
  EXPECT_EQ(c.dispositivo.codigoAtivacao, "12345678");
  EXPECT_EQ(c.dispositivo.estado, EstadoDispositivo::ativo);
  EXPECT_EQ(c.falha.modo, ModoFalha::nenhuma);
  EXPECT_TRUE(c.link.empty());
  EXPECT_EQ(c.dispositivo.status, ModoStatus::normal);
  EXPECT_TRUE(c.dispositivo.codigoEmergencia.empty());
  EXPECT_TRUE(c.dispositivo.arquivoEstado.empty());
  EXPECT_FALSE(o.ajuda || o.verboso || o.ignoraEntrada);
  // The recording file belongs to the device's entry in the options, not to the simulator's
  // configuration inside it.
  EXPECT_TRUE(o.dispositivos[0].arquivoQuadros.empty());
}

// Mixes the two ways of giving a value, as the next argument and after an equals sign, and puts a
// flag between them, so a flag that swallowed its neighbour would be noticed.
TEST(Opcoes, DispositivoEFalha) {
  const OpcoesSatsim o = Le({"--serie",
                             "123",
                             "--codigo=abc",
                             "--estado",
                             "bloqueado",
                             "--link",
                             "/tmp/x/COM3",
                             "--falha",
                             "controle",
                             "--controle",
                             "17",
                             "--valor",
                             "4660",
                             "--tamanho-controle",
                             "16",
                             "--na",
                             "2",
                             "--verboso",
                             "--codigo-emergencia",
                             "sos",
                             "--estado-arquivo",
                             "/tmp/x/e",
                             "--status",
                             "erro",
                             "--status-codigo",
                             "10098"});
  const ConfiguracaoSimulador& c = Primeiro(o);
  EXPECT_EQ(c.dispositivo.numeroSerie, "123");
  EXPECT_EQ(c.dispositivo.codigoAtivacao, "abc");
  EXPECT_EQ(c.dispositivo.estado, EstadoDispositivo::bloqueado);
  EXPECT_EQ(c.link, "/tmp/x/COM3");
  EXPECT_EQ(c.falha.modo, ModoFalha::controle);
  EXPECT_EQ(c.falha.codigoControle, 17);
  EXPECT_EQ(c.falha.valorControle, 4660u);
  EXPECT_EQ(c.falha.tamanhoControle, 16u);
  // A single --na fills both ends of the range: with 2, the fault applies to the second request
  // alone. --desde and --ate set the ends separately.
  EXPECT_EQ(c.falha.primeira, 2);
  EXPECT_EQ(c.falha.ultima, 2);
  EXPECT_TRUE(o.verboso);
  EXPECT_EQ(c.dispositivo.codigoEmergencia, "sos");
  EXPECT_EQ(c.dispositivo.arquivoEstado, "/tmp/x/e");
  EXPECT_EQ(c.dispositivo.status, ModoStatus::erro);
  EXPECT_EQ(c.dispositivo.codigoStatus, "10098");
  // Parsed on its own, as the recording file is the one value here that is not reached through the
  // configuration.
  EXPECT_EQ(Le({"--grava", "/tmp/x/quadros"}).dispositivos[0].arquivoQuadros,
            "/tmp/x/quadros");
}

TEST(Opcoes, ParametrosDasFalhas) {
  // The fault settings are copied out, because the options they come from are a temporary that
  // ends with this statement.
  const ConfiguracaoFalha f =
      Primeiro(Le({"--falha", "gotejamento", "--intervalo", "5",
                   "--comprimento", "4000000", "--atraso", "250", "--bytes",
                   "3", "--desde", "4", "--ate", "9"}))
          .falha;
  EXPECT_EQ(f.modo, ModoFalha::gotejamento);
  EXPECT_EQ(f.intervaloMs, 5);
  EXPECT_EQ(f.comprimentoDeclarado, 4000000u);
  EXPECT_EQ(f.atrasoMs, 250);
  EXPECT_EQ(f.bytes, 3u);
  EXPECT_EQ(f.primeira, 4);
  EXPECT_EQ(f.ultima, 9);
}

TEST(Opcoes, AjustesDoStatus) {
  const ConfiguracaoDispositivo d =
      Primeiro(Le({"--dias-sem-sefaz", "9", "--estado-rede", "NAO_CONECTADO",
                   "--memoria-usada", "3,5 GB", "--desvio-relogio", "-600"}))
          .dispositivo;
  EXPECT_EQ(d.diasSemSefaz, 9);
  EXPECT_EQ(d.estadoRede, "NAO_CONECTADO");
  EXPECT_EQ(d.memoriaUsada, "3,5 GB");
  EXPECT_EQ(d.desvioRelogioS, -600);
  const ConfiguracaoDispositivo padrao = Primeiro(Le({})).dispositivo;
  EXPECT_FALSE(padrao.diasSemSefaz || padrao.estadoRede ||
               padrao.memoriaUsada || padrao.desvioRelogioS);
}

TEST(Opcoes, AjudaListaCadaOpcaoECadaModo) {
  EXPECT_TRUE(Le({"--help"}).ajuda);
  EXPECT_TRUE(Le({"-h"}).ajuda);
  const std::string ajuda = TextoAjuda();
  for (const char* o : {"--serie",
                        "--codigo",
                        "--codigo-emergencia",
                        "--estado",
                        "--estado-arquivo",
                        "--link",
                        "--semente",
                        "--status",
                        "--status-codigo",
                        "--dias-sem-sefaz",
                        "--estado-rede",
                        "--memoria-usada",
                        "--desvio-relogio",
                        "--dispositivos",
                        "--falha",
                        "--atraso",
                        "--intervalo",
                        "--controle",
                        "--valor",
                        "--tamanho-controle",
                        "--bytes",
                        "--comprimento",
                        "--desde",
                        "--ate",
                        "--na",
                        "--recusa",
                        "--cnpj-emitente",
                        "--ie",
                        "--uf",
                        "--cnpj-software-house",
                        "--assinatura-ac",
                        "--nome-emitente",
                        "--fantasia",
                        "--logradouro",
                        "--numero",
                        "--bairro",
                        "--municipio",
                        "--cep",
                        "--regime",
                        "--verboso",
                        "--ignora-entrada",
                        "--help"})
    EXPECT_NE(ajuda.find(o), std::string::npos) << o;
  EXPECT_NE(ajuda.find("--grava ARQUIVO"), std::string::npos);
  for (const char* m :
       {"nenhuma", "silencio", "atraso", "gotejamento", "controle", "checksum",
        "curto", "zero", "enorme", "metade", "desliga", "lixo", "partido"}) {
    ModoFalha modo;
    EXPECT_TRUE(LeModoFalha(m, &modo)) << m;
    EXPECT_NE(ajuda.find("  " + std::string(m) + " "), std::string::npos) << m;
  }
  for (const char* m : {"normal", "erro", "sem-serie", "mudo"})
    EXPECT_NE(ajuda.find("  " + std::string(m) + " "), std::string::npos) << m;
}

// A command line and the devices it must produce, in order. Every inner list has five strings, in
// the order in which the test collects them.
struct Dispositivos {
  std::vector<std::string> argumentos;
  // Per device: serial, link, --grava file, state file, status mode.
  std::vector<std::vector<std::string>> esperados;
};

// These cases have no names of their own, so googletest numbers them; the arguments tell which one
// failed.
void PrintTo(const Dispositivos& d, std::ostream* os) {
  for (const auto& a : d.argumentos) *os << a << ' ';
}

class VariosDispositivos : public testing::TestWithParam<Dispositivos> {};

// Collects what every device got and compares it all at once, so a missing, extra or swapped
// device fails as surely as a wrong value.
TEST_P(VariosDispositivos, CadaUmComOSeu) {
  const OpcoesSatsim o = Le(GetParam().argumentos);
  std::vector<std::vector<std::string>> vistos;
  for (const OpcoesDispositivo& d : o.dispositivos) {
    const ConfiguracaoDispositivo& disp = d.configuracao.dispositivo;
    // The order has to follow that of the expected lists. The status is reduced to two words,
    // since the cases only need to show which devices received the option.
    vistos.push_back({disp.numeroSerie, d.configuracao.link, d.arquivoQuadros,
                      disp.arquivoEstado,
                      disp.status == ModoStatus::normal ? "normal" : "outro"});
  }
  EXPECT_EQ(vistos, GetParam().esperados);
}

// With a pattern, serials count up at the same width: 000000009 is followed by 000000010. A link's
// final number counts up too, from COM3 to COM5 or from COM09 to COM10, and a link without one
// gets the device's position, as in sat2. Files get the serial as a suffix. In the last case the
// common link gives the third block COM5, its position counted from COM3, although the second
// block has a link of its own; a file named inside a block stays as written.
INSTANTIATE_TEST_SUITE_P(
    Casos, VariosDispositivos,
    testing::Values(
        // Derived from the one pattern.
        Dispositivos{
            {"--dispositivos", "3", "--link", "d/COM3", "--grava", "q",
             "--estado-arquivo", "e"},
            {{"900004019", "d/COM3", "q.900004019", "e.900004019", "normal"},
             {"900004020", "d/COM4", "q.900004020", "e.900004020", "normal"},
             {"900004021", "d/COM5", "q.900004021", "e.900004021", "normal"}}},
        Dispositivos{{"--dispositivos", "2", "--serie", "000000009", "--link",
                      "d/sat", "--status", "mudo"},
                     {{"000000009", "d/sat", "", "", "outro"},
                      {"000000010", "d/sat2", "", "", "outro"}}},
        Dispositivos{{"--link", "d/COM09", "--dispositivos", "2"},
                     {{"900004019", "d/COM09", "", "", "normal"},
                      {"900004020", "d/COM10", "", "", "normal"}}},
        // One device alone keeps its names as given.
        Dispositivos{{"--link", "d/COM3", "--grava", "q", "--serie", "1"},
                     {{"1", "d/COM3", "q", "", "normal"}}},
        // Blocks: what comes before the first --serie is common; each
        // block's own options are its own.
        Dispositivos{{"--link", "d/COM3", "--estado-arquivo", "e", "--serie",
                      "111", "--serie", "222", "--status", "erro", "--link",
                      "d/X", "--serie", "333", "--estado-arquivo", "f"},
                     {{"111", "d/COM3", "", "e.111", "normal"},
                      {"222", "d/X", "", "e.222", "outro"},
                      {"333", "d/COM5", "", "f", "normal"}}}));

// The parameter is the argument list itself, as every case expects the same thing: a refusal with
// a message.
class OpcaoRuim : public testing::TestWithParam<std::vector<std::string>> {};

// Both results matter: the false return and a text to show the user. The wording is checked
// elsewhere, for two of the messages.
TEST_P(OpcaoRuim, Recusada) {
  OpcoesSatsim o;
  std::string erro;
  EXPECT_FALSE(LeOpcoes(GetParam(), &o, &erro));
  EXPECT_FALSE(erro.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Casos, OpcaoRuim,
    testing::Values(
        std::vector<std::string>{"--nada"}, std::vector<std::string>{"--serie"},
        std::vector<std::string>{"--serie", "12a"},
        std::vector<std::string>{"--estado", "ligado"},
        std::vector<std::string>{"--falha", "quebrado"},
        std::vector<std::string>{"--controle", "256"},
        std::vector<std::string>{"--atraso", "-1"},
        std::vector<std::string>{"--na", "0"},
        std::vector<std::string>{"--codigo", "a|b"},
        std::vector<std::string>{"--verboso=1"},
        std::vector<std::string>{"--grava", ""},
        std::vector<std::string>{"--codigo", ""},
        std::vector<std::string>{"--status", "quieto"},
        std::vector<std::string>{"--status-codigo", "1000"},
        std::vector<std::string>{"--dispositivos", "0"},
        std::vector<std::string>{"--dispositivos", "65"},
        std::vector<std::string>{"--dispositivos", "2", "--serie", "1",
                                 "--serie", "2"},
        std::vector<std::string>{"--dispositivos", "2", "--serie", "999999999"},
        std::vector<std::string>{"--serie", "1", "--serie", "1"},
        std::vector<std::string>{"--serie", "1", "--link", "a", "--serie", "2",
                                 "--link", "a"},
        std::vector<std::string>{"--serie", "1", "--grava", "a", "--serie", "2",
                                 "--estado-arquivo", "a"},
        std::vector<std::string>{"posicional"},
        // A success has no refusal layout; a code of another family, an
        // unknown command, a count that is not a positive number.
        std::vector<std::string>{"--recusa", "EnviarDadosVenda=06000"},
        std::vector<std::string>{"--recusa", "ConsultarSAT=08000,2"},
        std::vector<std::string>{"--recusa", "EnviarDadosVenda=07001"},
        std::vector<std::string>{"--recusa", "Vender=06001"},
        std::vector<std::string>{"--recusa", "ConsultarSAT=8099"},
        std::vector<std::string>{"--recusa", "ConsultarSAT=08099,0"},
        std::vector<std::string>{"--recusa", "ConsultarSAT"},
        // A code the device's table does not define.
        std::vector<std::string>{"--recusa", "EnviarDadosVenda=06011"},
        std::vector<std::string>{"--recusa", "ConsultarSAT=08097"},
        std::vector<std::string>{"--assinatura-ac", std::string(345, 'A')},
        std::vector<std::string>{"--chave-privada", "a.pem"},
        std::vector<std::string>{"--cnpj-emitente", "0872321800018"},
        std::vector<std::string>{"--uf", "XX"},
        std::vector<std::string>{"--cep", "0100100"},
        std::vector<std::string>{"--regime", "2"},
        std::vector<std::string>{"--nome-emitente", "A <B>"},
        std::vector<std::string>{"--ie", "12a"},
        std::vector<std::string>{"--dias-sem-sefaz", "-1"},
        std::vector<std::string>{"--dias-sem-sefaz", "3651"},
        std::vector<std::string>{"--estado-rede", ""},
        std::vector<std::string>{"--estado-rede", "A|B"},
        std::vector<std::string>{"--memoria-usada", std::string(41, '1')},
        std::vector<std::string>{"--desvio-relogio", "9e9"},
        std::vector<std::string>{"--desvio-relogio", "400000000"}));

// Both calls share the same options and message, so the second one also shows that an earlier
// error text is replaced and not added to. The escapes name characters, unlike the Latin-1 bytes
// in the answers of the device.
TEST(Opcoes, MensagensEmPortuguesComAcentos) {
  OpcoesSatsim o;
  std::string erro;
  EXPECT_FALSE(LeOpcoes({"--nada"}, &o, &erro));
  // An unknown option is quoted as typed.
  EXPECT_EQ(erro, "op\u00e7\u00e3o desconhecida: --nada");
  EXPECT_FALSE(LeOpcoes({"--falha", "x"}, &o, &erro));
  // A bad value is reported with both the option and the value, so the user can find it in a long
  // command line.
  EXPECT_EQ(erro, "valor inv\u00e1lido para --falha: x");
  EXPECT_NE(TextoAjuda().find("Uso: satsim [op\u00e7\u00f5es]"),
            std::string::npos);
}

// A real signAC: 344 characters of Base64.
TEST(Opcoes, AssinaturaAcDe344Caracteres) {
  // 344 characters with two of padding are 86 groups of four, or 86 x 3 - 2 = 256 bytes. OpcaoRuim
  // refuses 345, so this is the longest length accepted.
  const std::string signAC = std::string(342, 'Q') + "==";
  EXPECT_EQ(Primeiro(Le({"--assinatura-ac", signAC})).dispositivo.assinaturaAc,
            signAC);
}

TEST(Opcoes, ChaveECertificadoJuntos) {
  // The key and the certificate are kept once for the whole program and not per device. The two
  // forms of giving a value are mixed again, and the paths are kept as typed.
  const OpcoesSatsim o =
      Le({"--chave-privada", "chave.pem", "--certificado=cert.pem"});
  EXPECT_EQ(o.arquivoChave, "chave.pem");
  EXPECT_EQ(o.arquivoCertificado, "cert.pem");
}

// Sets the taxpayer's data and two refusals, then parses an empty command line to show the
// defaults these options replace.
TEST(Opcoes, ContribuinteERecusas) {
  // --recusa may be repeated, and each use adds an entry in the order given. The number after the
  // comma is how many times; it may be left out.
  const OpcoesSatsim o = Le(
      {"--cnpj-emitente", "61099008000141", "--ie", "123456", "--uf", "PR",
       "--cnpj-software-house", "11222333000181", "--assinatura-ac", "QUJD",
       "--nome-emitente", "LOJA X", "--cep", "80000000", "--regime", "1",
       "--recusa", "EnviarDadosVenda=06098,2", "--recusa=ConsultarSAT=08099"});
  const ConfiguracaoDispositivo& d = Primeiro(o).dispositivo;
  EXPECT_EQ(d.contribuinte.cnpj, "61099008000141");
  EXPECT_EQ(d.contribuinte.ie, "123456");
  // Set because --ie was given, which the value alone could not tell when it equals the default.
  EXPECT_TRUE(d.ieInformada);
  // The state is given by its letters and kept as its two-digit IBGE code: PR is 41.
  EXPECT_EQ(d.codigoUf, 41);
  EXPECT_EQ(d.cnpjSoftwareHouse, "11222333000181");
  EXPECT_EQ(d.assinaturaAc, "QUJD");
  EXPECT_EQ(d.contribuinte.nome, "LOJA X");
  EXPECT_EQ(d.contribuinte.cep, "80000000");
  EXPECT_EQ(d.contribuinte.regimeTributario, "1");
  // Checked with an ASSERT because the entries are indexed below.
  ASSERT_EQ(d.recusas.size(), 2u);
  EXPECT_EQ(d.recusas[0].comando, "EnviarDadosVenda");
  EXPECT_EQ(d.recusas[0].codigo, "06098");
  EXPECT_EQ(d.recusas[0].vezes, 2);
  EXPECT_EQ(d.recusas[1].codigo, "08099");
  // Zero stands for no count given. It cannot be confused with a typed one, as a count of 0 is
  // refused in OpcaoRuim.
  EXPECT_EQ(d.recusas[1].vezes, 0);
  // The development kit's values by default.
  const OpcoesSatsim semNada = Le({});
  // A reference into semNada, which is why those options have a name and are not a temporary.
  const ConfiguracaoDispositivo& padrao = Primeiro(semNada).dispositivo;
  // This CNPJ and the software house's are the ones in the example sale of the other tests, so a
  // device without options matches it.
  EXPECT_EQ(padrao.contribuinte.cnpj, "08723218000186");
  EXPECT_EQ(padrao.contribuinte.ie, "149626224113");
  EXPECT_EQ(padrao.cnpjSoftwareHouse, "16716114000172");
  EXPECT_EQ(padrao.assinaturaAc,
            "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT");
  // 35 is the IBGE code of SP.
  EXPECT_EQ(padrao.codigoUf, 35);
}

}  // namespace
}  // namespace satsim
