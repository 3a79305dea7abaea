/*
 * Turns the command line into a checked list of device configurations, and holds the help text.
 * LeOpcoes works in two passes: the first sorts the arguments into global settings, options common
 * to the devices and one block per --serie; the second builds each device by applying the common
 * options and then its own. The values go through AplicaOpcao, which pairs an option name with the
 * code that stores and checks it. Serial numbers, links and file names shared by several devices
 * are then made distinct, and what still collides is refused. Failures come back as false with a
 * message in *erro, and nothing is opened or created here.
 */
#include "sim/opcoes.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "sim/comandos/textos.h"

namespace satsim {

namespace {

// The whole text must be the number: from_chars skips no blanks and takes no plus sign, and the
// test on r.ptr refuses a tail such as the x in 20x. A number too big for T is an error and does
// not wrap, so 300 read as uint8_t fails instead of giving 44. *valor is written only on success,
// so a refused text leaves the old value.
template <typename T>
bool LeNumero(const std::string& texto, T minimo, T maximo, T* valor) {
  T v{};
  const char* fim = texto.data() + texto.size();
  const auto r = std::from_chars(texto.data(), fim, v);
  if (r.ec != std::errc() || r.ptr != fim || v < minimo || v > maximo)
    return false;
  *valor = v;
  return true;
}

// An empty text is refused too, so callers need no test of their own. The cast keeps bytes above
// 127, as in accented UTF-8 letters, from reaching isdigit as negative numbers, for which it is
// undefined.
bool SoDigitos(const std::string& t) {
  if (t.empty()) return false;
  for (char c : t)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Not empty, and no '|': requests could not carry it.
bool CodigoAceitavel(const std::string& t) {
  return !t.empty() && t.find('|') == std::string::npos;
}

// The states' abbreviations and IBGE codes.
constexpr std::pair<const char*, int> kUfs[] = {
    {"RO", 11}, {"AC", 12}, {"AM", 13}, {"RR", 14}, {"PA", 15}, {"AP", 16},
    {"TO", 17}, {"MA", 21}, {"PI", 22}, {"CE", 23}, {"RN", 24}, {"PB", 25},
    {"PE", 26}, {"AL", 27}, {"SE", 28}, {"BA", 29}, {"MG", 31}, {"ES", 32},
    {"RJ", 33}, {"SP", 35}, {"PR", 41}, {"SC", 42}, {"RS", 43}, {"MS", 50},
    {"MT", 51}, {"GO", 52}, {"DF", 53}};

// "SP" or "35".
bool LeUf(const std::string& t, int* codigo) {
  // The match is exact: "SP" and "35" both give 35, while "sp" and "035" are refused. *codigo
  // keeps its value when nothing matches.
  for (const auto& [sigla, numero] : kUfs)
    if (t == sigla || t == std::to_string(numero)) {
      *codigo = numero;
      return true;
    }
  return false;
}

// A text that goes into a CF-e element as it stands: not empty, at most
// `maximo` characters, printable, and none of the characters that XML or a
// request would take apart.
bool TextoDocumento(const std::string& t, size_t maximo = 60) {
  // size() counts bytes, so an accented letter in UTF-8 uses up two of the `maximo`.
  if (t.empty() || t.size() > maximo) return false;
  for (char c : t) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Compared as unsigned so that UTF-8 bytes from 0x80 on pass; as a signed char they would be
    // negative and fall below 0x20 with the control characters.
    if (u < 0x20 || c == '<' || c == '>' || c == '&' || c == '|') return false;
  }
  return true;
}

// "COMANDO=CODIGO[,vezes]": a refusal code of the command's family that the
// device's tables give a text (comandos/textos.h); a success (xx000) has no
// refusal layout, and an undefined code no text.
bool LeRecusa(const std::string& t, RecusaForcada* r) {
  // Example: EnviarDadosVenda=06098,2 splits at the first '=' into the command and "06098,2", and
  // the comma then gives vezes 2 and codigo 06098. *r may be half filled when the answer is false,
  // so the caller reads into a local one and keeps it only on success.
  const size_t igual = t.find('=');
  if (igual == std::string::npos) return false;
  r->comando = t.substr(0, igual);
  std::string resto = t.substr(igual + 1);
  const size_t virgula = resto.find(',');
  // 0 stands for no count given. A written count starts at 1, so ",0" is refused and cannot be
  // mistaken for it.
  r->vezes = 0;
  if (virgula != std::string::npos) {
    if (!LeNumero<int>(resto.substr(virgula + 1), 1, INT32_MAX, &r->vezes))
      return false;
    resto.resize(virgula);
  }
  r->codigo = resto;
  // The order of the tests counts: the command is known to be one of the SAT's before its family
  // is asked for, and the code has its five characters before the first two are compared with that
  // family.
  return ComandoDoSat(r->comando) && r->codigo.size() == 5 &&
         r->codigo.compare(0, 2, FamiliaComando(r->comando)) == 0 &&
         CodigoDeRecusaConhecido(r->codigo);
}

}  // namespace

// The defaults quoted in the text are typed by hand and have to follow the structures that hold
// them: 1000 for --atraso is ConfiguracaoFalha::atrasoMs, and 3145728 for --comprimento is 3u <<
// 20. The per-mode defaults of --bytes (8, 4, 16, 20, 22) repeat the numbers in PlanejaEnvio. The
// text is a raw string, so a closing parenthesis directly followed by a double quote would end it
// early.
std::string TextoAjuda() {
  return R"(Uso: satsim [opções] [--serie NUMERO [opções do dispositivo]]...

Simula um ou mais SATs, cada um no seu pseudo-terminal. Escreve na saída
padrão duas linhas por dispositivo, na ordem dada: o caminho do pty e o do
link (vazia sem --link). Responde até receber SIGINT ou SIGTERM, ou até a
entrada padrão fechar quando ela é um pipe ou socket; ao sair remove os links.

Vários dispositivos:
  --dispositivos N       N dispositivos (1 a 64) iguais, menos no número de
                         série (o de --serie e os seguintes: 900004019,
                         900004020, ...) e no link (o número no fim de --link
                         cresce: DIR/COM3, DIR/COM4, ...; sem número no fim,
                         LINK, LINK2, LINK3, ...)
  --serie NUMERO ...     cada --serie começa um dispositivo; as opções de
                         dispositivo que o seguem (até o próximo --serie)
                         valem só para ele, e as dadas antes do primeiro
                         --serie valem para todos. Um --link comum a vários
                         é numerado como acima; --grava e --estado-arquivo
                         comuns a vários ganham o sufixo .NUMERO-DE-SERIE.
                         --dispositivos N aceita no máximo um --serie.

Dispositivo:
  --serie NUMERO         número de série (só dígitos; padrão 900004019)
  --codigo TEXTO         código de ativação de um dispositivo ativo ou
                         bloqueado (padrão 12345678); um nao-ativado recebe o
                         seu no AtivarSAT
  --codigo-emergencia TEXTO
                         código de emergência, para TrocarCodigoDeAtivacao
                         com a opção 2 (sem ele, a opção 2 é recusada)
  --estado ESTADO        ativo (padrão), nao-ativado ou bloqueado (pelo
                         contribuinte)
  --estado-arquivo ARQUIVO
                         guarda o estado do dispositivo (ativação, código,
                         bloqueio, rede, última venda, sessões, log) em
                         ARQUIVO e o retoma ao iniciar; sem o arquivo, parte
                         das opções e o cria. O arquivo é trocado inteiro a
                         cada comando (nunca fica pela metade); um arquivo
                         ilegível ou de outro número de série impede o início
  --cnpj-emitente CNPJ   CNPJ do contribuinte (padrão 08723218000186)
  --ie IE                IE do contribuinte (padrão 149626224113; num
                         nao-ativado só é conferida quando dada)
  --uf UF                UF do contribuinte, sigla ou código (padrão SP)
  --cnpj-software-house CNPJ
                         CNPJ da software house vinculada (padrão
                         16716114000172)
  --assinatura-ac TEXTO  signAC vinculado (padrão SGR-SAT SISTEMA DE GESTAO E
                         RETAGUARDA DO SAT); CNPJ, UF, software house e signAC
                         valem para o dispositivo ativo ou bloqueado: o
                         nao-ativado os recebe do AtivarSAT e do
                         AssociarAssinatura
  --nome-emitente TEXTO, --fantasia TEXTO, --logradouro TEXTO,
  --numero TEXTO, --bairro TEXTO, --municipio TEXTO, --cep NNNNNNNN
                         nome, nome fantasia e endereço do emitente que o
                         dispositivo põe no CF-e autorizado
  --regime N             cRegTrib: 1 Simples Nacional, 3 regime normal
                         (padrão 3)
  --sysfs DIR            cria em DIR a árvore de dispositivos do Linux que a
                         busca automática e o mapa de portas da biblioteca
                         leem (USB 0525:a4a7, revisão 2499, o número de série,
                         o tty ttyACM0, ttyACM1, ... de cada dispositivo) e
                         DIR/dev/<tty> ligado ao pty; use com
                         SATQELMO_SYSFS_ROOT=DIR SATQELMO_DEV_DIR=DIR/dev.
                         Removidos ao sair
  --link CAMINHO         cria CAMINHO como link simbólico para o pty
                         (ex.: DIR/COM3 com SATQELMO_DEV_DIR=DIR)
  --semente N            semente das chaves e assinaturas (0: sorteada)
  --grava ARQUIVO        acrescenta a ARQUIVO cada quadro de pedido recebido,
                         byte a byte como chegou (checksum errado incluído),
                         escrito no arquivo antes de a resposta sair

Recusas (--recusa COMANDO=CODIGO[,VEZES], repetível):
  o COMANDO (EnviarDadosVenda, ConsultarSAT, ...) responde CODIGO no seu
  leiaute de recusa (6 campos na venda e no cancelamento, 5 nos outros), as
  VEZES primeiras vezes, ou sempre sem VEZES; CODIGO é uma recusa da tabela
  do comando (xx098 "SAT em processamento", o código de ativação inválido,
  ...), nunca um sucesso (xx000) nem um código indefinido.
  Ex.: --recusa EnviarDadosVenda=06098,2

ConsultarStatusOperacional (--status MODO):
  normal                 responde certo (padrão)
  erro                   responde o código --status-codigo EEEEE (padrão
                         10099) no leiaute padrão de 5 campos
  sem-serie              a resposta inteira, com o campo NSERIE vazio
  mudo                   lê o pedido e nunca o responde (os outros comandos
                         são respondidos)
  --dias-sem-sefaz N     a última comunicação com a SEFAZ (DH_ULTIMA) foi N
                         dias antes do início (0 a 3650; sem ela, agora)
  --estado-rede TEXTO    STATUS_LAN (padrão CONECTADO; ex.: NAO_CONECTADO)
  --memoria-usada TEXTO  MT_USADA (ex.: "3,5 GB"; padrão: cresce com os
                         documentos emitidos); MT_TOTAL é 4 GB
  --desvio-relogio S     o relógio do dispositivo adiantado S segundos
                         (negativo: atrasado), em DH_ATUAL e nos documentos
  Os quatro ficam no --estado-arquivo, e quando dados valem sobre ele a cada
  início.

Falhas na linha (--falha MODO), para qualquer comando:
  nenhuma                responde certo (padrão)
  silencio               lê o pedido e nunca responde
  atraso                 responde depois de --atraso MS (padrão 1000)
  gotejamento            cabeçalho que declara --comprimento bytes, depois um
                         byte a cada --intervalo MS (padrão 20), sem fim; um
                         novo pedido encerra o gotejamento
  controle               quadro de controle de código --controle N (padrão 6;
                         17 e 21 levam a sequência no byte 1 e --valor N nos
                         bytes 2 a 5; 22 a sequência no byte 1);
                         --tamanho-controle N completa com zeros até N bytes
                         e, de 14 em diante, declara N-14 nos bytes 9 a 12
  checksum               resposta certa com o byte de verificação errado
  curto                  só os --bytes primeiros bytes (padrão 8)
  zero                   quadro de dados que declara 0 bytes de carga
  enorme                 cabeçalho que declara --comprimento bytes (padrão
                         3145728), --bytes bytes de carga (padrão 4), e para
  metade                 metade do quadro de resposta, depois silencio
  desliga                metade do quadro, depois fecha o mestre (a linha cai
                         e nada mais é respondido)
  lixo                   --bytes bytes aleatórios (padrão 16) antes do quadro
                         certo, na mesma escrita
  partido                --bytes bytes do quadro (padrão 20) já, o resto depois
                         de --atraso MS; a resposta ao pedido seguinte ao
                         último da falha espera --intervalo MS
  atrasados              a resposta ao primeiro pedido da falha depois de
                         --atraso MS, cada uma das seguintes (e a do pedido
                         seguinte ao último da falha) --intervalo MS depois
                         da anterior: as atrasadas chegam na espera de um
                         comando posterior, antes da resposta dele
  cortado                os --bytes primeiros bytes (padrão 22) de um quadro
                         de outra sessão que declara --comprimento bytes de
                         carga (uma resposta cortada por um reinício), depois
                         o quadro certo: na mesma escrita com --atraso 0,
                         senão --atraso MS depois

  --desde N              a falha vale a partir do N-ésimo pedido (padrão 1)
  --ate N                e até o N-ésimo (padrão 0: sem fim)
  --na N                 só no N-ésimo pedido (--desde N --ate N)

O dispositivo guarda as respostas das últimas 100 sessões (até 16 MiB) para
ConsultarNumeroSessao e as últimas 10000 linhas do seu log para ExtrairLogs.

Assinatura (valem para todos os dispositivos):
  --chave-privada ARQUIVO.pem
  --certificado ARQUIVO.pem
                         assina os CF-e, cancelamentos e QR codes com esta
                         chave RSA (PEM PKCS#1 ou PKCS#8) e leva este
                         certificado (PEM), que deve ser o da chave; sem eles,
                         a chave e o certificado de desenvolvimento embutidos
                         (sim/certificados/, só para o simulador)

Outras:
  --verboso              cada pedido (códigos mascarados) e resposta na saída
                         de erro, com o número de série à frente quando há
                         vários dispositivos
  --ignora-entrada       não termina quando a entrada padrão fecha
  -h, --help             esta ajuda
)";
}

namespace {

using Valores = std::vector<std::pair<std::string, std::string>>;

// Applies one device option to the device; false for a value out of range.
bool AplicaOpcao(const std::string& nome, const std::string& v,
                 OpcoesDispositivo* d) {
  ConfiguracaoSimulador& c = d->configuracao;
  ConfiguracaoDispositivo& disp = c.dispositivo;
  ConfiguracaoFalha& f = c.falha;
  using Leitor = std::function<bool()>;
  // The table is built anew at each call because its readers capture this call's value and device
  // by reference. Many readers store the value before checking it, so after a false the device may
  // hold a refused value and must be dropped, as LeOpcoes does with its local one.
  const std::map<std::string, Leitor> leitores = {
      {"--serie",
       [&] {
         // Kept as text, so leading zeros survive; SomaSerie relies on it holding nothing but
         // digits.
         disp.numeroSerie = v;
         return SoDigitos(v);
       }},
      {"--codigo",
       [&] {
         disp.codigoAtivacao = v;
         return CodigoAceitavel(v);
       }},
      {"--codigo-emergencia",
       [&] {
         disp.codigoEmergencia = v;
         return CodigoAceitavel(v);
       }},
      {"--estado",
       [&] {
         if (v == "ativo")
           disp.estado = EstadoDispositivo::ativo;
         else if (v == "nao-ativado")
           disp.estado = EstadoDispositivo::naoAtivado;
         else if (v == "bloqueado")
           disp.estado = EstadoDispositivo::bloqueado;
         else
           return false;
         return true;
       }},
      {"--estado-arquivo",
       [&] {
         disp.arquivoEstado = v;
         return !v.empty();
       }},
      {"--cnpj-emitente",
       [&] {
         disp.contribuinte.cnpj = v;
         return v.size() == 14 && SoDigitos(v);
       }},
      {"--ie",
       [&] {
         disp.contribuinte.ie = v;
         // Records that the number came from the command line, which the text alone cannot show
         // when it equals the default.
         disp.ieInformada = true;
         return v.size() >= 2 && v.size() <= 14 && SoDigitos(v);
       }},
      {"--uf", [&] { return LeUf(v, &disp.codigoUf); }},
      {"--cnpj-software-house",
       [&] {
         disp.cnpjSoftwareHouse = v;
         return v.size() == 14 && SoDigitos(v);
       }},
      {"--assinatura-ac",
       [&] {
         disp.assinaturaAc = v;
         // A signAC may be much longer than the names and address fields, which keep the default
         // limit of 60.
         return TextoDocumento(v, 344);
       }},
      {"--nome-emitente",
       [&] {
         disp.contribuinte.nome = v;
         return TextoDocumento(v);
       }},
      {"--fantasia",
       [&] {
         disp.contribuinte.fantasia = v;
         return TextoDocumento(v);
       }},
      {"--logradouro",
       [&] {
         disp.contribuinte.logradouro = v;
         return TextoDocumento(v);
       }},
      {"--numero",
       [&] {
         disp.contribuinte.numero = v;
         return TextoDocumento(v);
       }},
      {"--bairro",
       [&] {
         disp.contribuinte.bairro = v;
         return TextoDocumento(v);
       }},
      {"--municipio",
       [&] {
         disp.contribuinte.municipio = v;
         return TextoDocumento(v);
       }},
      {"--cep",
       [&] {
         disp.contribuinte.cep = v;
         return v.size() == 8 && SoDigitos(v);
       }},
      {"--regime",
       [&] {
         disp.contribuinte.regimeTributario = v;
         return v == "1" || v == "3";
       }},
      {"--sysfs",
       [&] {
         c.sysfs = v;
         return !v.empty();
       }},
      {"--recusa",
       [&] {
         // Refusals add up instead of replacing one another, so the option can be repeated, and
         // those common to the devices stay in force beside a device's own.
         RecusaForcada r;
         if (!LeRecusa(v, &r)) return false;
         disp.recusas.push_back(std::move(r));
         return true;
       }},
      {"--link",
       [&] {
         c.link = v;
         return !v.empty();
       }},
      {"--semente",
       [&] { return LeNumero<uint32_t>(v, 0, UINT32_MAX, &disp.semente); }},
      {"--grava",
       [&] {
         d->arquivoQuadros = v;
         return !v.empty();
       }},
      {"--status",
       [&] {
         if (v == "normal")
           disp.status = ModoStatus::normal;
         else if (v == "erro")
           disp.status = ModoStatus::erro;
         else if (v == "sem-serie")
           disp.status = ModoStatus::semSerie;
         else if (v == "mudo")
           disp.status = ModoStatus::mudo;
         else
           return false;
         return true;
       }},
      {"--status-codigo",
       [&] {
         disp.codigoStatus = v;
         // Only the form is checked here, five digits; the code is not looked up in a table as
         // --recusa does.
         return v.size() == 5 && SoDigitos(v);
       }},
      {"--dias-sem-sefaz",
       [&] {
         int dias = 0;
         // Both ends are allowed: 0 and 3650 pass, -1 and 3651 do not.
         if (!LeNumero<int>(v, 0, 3650, &dias)) return false;
         disp.diasSemSefaz = dias;
         return true;
       }},
      {"--estado-rede",
       [&] {
         disp.estadoRede = v;
         // The empty text is refused apart from what CampoDeStatus decides about the rest.
         return !v.empty() && CampoDeStatus(v);
       }},
      {"--memoria-usada",
       [&] {
         disp.memoriaUsada = v;
         return !v.empty() && CampoDeStatus(v);
       }},
      {"--desvio-relogio",
       [&] {
         long long s = 0;
         // The range is the same in both directions. A slow clock is given with a minus sign, as
         // in -90; a fast one has no sign, since LeNumero refuses "+90".
         if (!LeNumero<long long>(v, -kMaiorDesvioRelogioS,
                                  kMaiorDesvioRelogioS, &s))
           return false;
         disp.desvioRelogioS = s;
         return true;
       }},
      {"--falha", [&] { return LeModoFalha(v, &f.modo); }},
      {"--atraso",
       [&] { return LeNumero<int>(v, 0, 86'400'000, &f.atrasoMs); }},
      {"--intervalo",
       [&] { return LeNumero<int>(v, 1, 86'400'000, &f.intervaloMs); }},
      {"--controle",
       [&] { return LeNumero<uint8_t>(v, 0, 255, &f.codigoControle); }},
      {"--valor",
       [&] { return LeNumero<uint32_t>(v, 0, UINT32_MAX, &f.valorControle); }},
      {"--tamanho-controle",
       [&] { return LeNumero<size_t>(v, 0, 1 << 20, &f.tamanhoControle); }},
      {"--bytes", [&] { return LeNumero<size_t>(v, 0, 1 << 20, &f.bytes); }},
      {"--comprimento",
       [&] {
         return LeNumero<uint32_t>(v, 0, UINT32_MAX, &f.comprimentoDeclarado);
       }},
      {"--desde", [&] { return LeNumero<int>(v, 1, INT32_MAX, &f.primeira); }},
      {"--ate", [&] { return LeNumero<int>(v, 0, INT32_MAX, &f.ultima); }},
      {"--na",
       [&] {
         // Shorthand that writes both ends of the range, so its place among --desde and --ate
         // matters: "--na 3 --ate 5" covers requests 3 to 5, "--ate 5 --na 3" only request 3.
         if (!LeNumero<int>(v, 1, INT32_MAX, &f.primeira)) return false;
         f.ultima = f.primeira;
         return true;
       }},
  };
  // A name without a reader gives the same false as a bad value. LeOpcoes has already turned
  // unknown names away through OpcaoDeDispositivo, so the message about a value fits.
  const auto l = leitores.find(nome);
  return l != leitores.end() && l->second();
}

// Lets LeOpcoes recognise a name while it is still collecting arguments, before there is a device
// to apply them to. The set must hold the same names as the table in AplicaOpcao: one missing here
// is reported as an unknown option, and one missing there as an invalid value.
bool OpcaoDeDispositivo(const std::string& nome) {
  static const std::set<std::string> kNomes = {"--serie",
                                               "--codigo",
                                               "--codigo-emergencia",
                                               "--estado",
                                               "--estado-arquivo",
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
                                               "--recusa",
                                               "--sysfs",
                                               "--link",
                                               "--semente",
                                               "--grava",
                                               "--status",
                                               "--status-codigo",
                                               "--dias-sem-sefaz",
                                               "--estado-rede",
                                               "--memoria-usada",
                                               "--desvio-relogio",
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
                                               "--na"};
  return kNomes.count(nome) != 0;
}

// Applies the options in the order given, so a repeated one takes its last value, except --recusa,
// which accumulates. It stops at the first refused value and names it in *erro.
bool Aplica(const Valores& valores, OpcoesDispositivo* d, std::string* erro) {
  for (const auto& [nome, valor] : valores)
    if (!AplicaOpcao(nome, valor, d)) {
      *erro = "valor inválido para " + nome + ": " + valor;
      return false;
    }
  return true;
}

// Tells a device's own option from one inherited from the common list, which decides whether a
// path is made distinct or used as written.
bool Tem(const Valores& valores, const std::string& nome) {
  for (const auto& v : valores)
    if (v.first == nome) return true;
  return false;
}

// The link of the i-th device (from 0) of several sharing one: the number at
// its end grows by i, in as many digits at least; without one (or with more
// than nine digits), the second gets "2", the third "3", ...
std::string NumeraLink(const std::string& link, int i) {
  // Examples: DIR/COM3 with i 1 gives DIR/COM4, COM9 gives COM10, and COM08 gives COM09.
  size_t inicio = link.size();
  while (inicio > 0 &&
         std::isdigit(static_cast<unsigned char>(link[inicio - 1])))
    --inicio;
  const size_t digitos = link.size() - inicio;
  // Nine digits at most keep stoul and the sum within 32 bits, whatever the size of unsigned long,
  // so that neither throws nor wraps.
  if (digitos == 0 || digitos > 9)
    return i == 0 ? link : link + std::to_string(i + 1);
  std::string numero = std::to_string(std::stoul(link.substr(inicio)) +
                                      static_cast<unsigned long>(i));
  // to_string drops leading zeros; they are put back up to the old width, so 08 plus 1 is 09 and
  // not 9.
  if (numero.size() < digitos) numero.insert(0, digitos - numero.size(), '0');
  return link.substr(0, inicio) + numero;
}

// base + i in as many digits as base; false when it no longer fits.
bool SomaSerie(const std::string& base, int i, std::string* serie) {
  // Adds on the decimal text itself, so the length of the serial number is not bound by an integer
  // type. For 900004019 and i 1, the 9 becomes 0 with 1 carried, the 1 becomes 2, and the result
  // is 900004020. `base` must hold digits only.
  std::string s = base;
  int vai = i;
  for (size_t k = s.size(); k-- > 0 && vai > 0;) {
    const int d = (s[k] - '0') + vai;
    s[k] = static_cast<char>('0' + d % 10);
    // The carry may exceed 9 because i is added whole to the last digit: 9 + 63 is 72, which
    // leaves 2 and carries 7.
    vai = d / 10;
  }
  // A carry left over would need one more digit: 99 plus 1 is refused. *serie is untouched then,
  // which LeOpcoes relies on, since it passes the same string as base and result and quotes it in
  // the error message.
  if (vai > 0) return false;
  *serie = s;
  return true;
}

}  // namespace

// On false *erro holds the reason and *o may be partly filled, so its contents should not be used.
// The flags are set as they are met and --help does not end the parsing: a bad argument after it
// still makes the result false.
bool LeOpcoes(const std::vector<std::string>& argumentos, OpcoesSatsim* o,
              std::string* erro) {
  int quantos = 1;
  bool deuQuantos = false;
  Valores comuns;
  // One entry for each --serie, in the order given. Options seen before the first --serie go to
  // `comuns`.
  std::vector<Valores> blocos;
  const std::map<std::string, bool*> semValor = {
      {"--help", &o->ajuda},
      {"-h", &o->ajuda},
      {"--verboso", &o->verboso},
      {"--ignora-entrada", &o->ignoraEntrada},
  };

  for (size_t i = 0; i < argumentos.size(); ++i) {
    std::string nome = argumentos[i];
    std::optional<std::string> valor;
    const size_t igual = nome.find('=');
    // Only the first '=' separates name and value, so --recusa=EnviarDadosVenda=06098,2 keeps
    // "EnviarDadosVenda=06098,2" whole as the value.
    if (nome.rfind("--", 0) == 0 && igual != std::string::npos) {
      valor = nome.substr(igual + 1);
      nome.resize(igual);
    }
    // A flag written with a value, such as --verboso=1, is not taken here; it falls through and
    // ends as an unknown option.
    if (const auto s = semValor.find(nome); s != semValor.end() && !valor) {
      *s->second = true;
      continue;
    }
    // The signing files belong to the whole program, so they are taken out here wherever they
    // stand, even after a --serie, and never enter a device's block.
    if (nome == "--chave-privada" || nome == "--certificado") {
      if (!valor && i + 1 < argumentos.size()) valor = argumentos[++i];
      if (!valor || valor->empty()) {
        *erro = "falta o valor de " + nome;
        return false;
      }
      (nome == "--chave-privada" ? o->arquivoChave : o->arquivoCertificado) =
          *valor;
      continue;
    }
    // The name is checked before a value is fetched, so an unknown option is reported as such even
    // when it is the last argument.
    if (nome != "--dispositivos" && !OpcaoDeDispositivo(nome)) {
      *erro = "opção desconhecida: " + argumentos[i];
      return false;
    }
    if (!valor) {
      if (i + 1 == argumentos.size()) {
        *erro = "falta o valor de " + nome;
        return false;
      }
      // The next argument is taken whatever it looks like, since a value may begin with a dash, as
      // in --desvio-relogio -90. Moving i past it keeps it from being read as an option.
      valor = argumentos[++i];
    }
    if (nome == "--dispositivos") {
      if (!LeNumero<int>(*valor, 1, kMaisDispositivos, &quantos)) {
        *erro = "valor inválido para " + nome + ": " + *valor;
        return false;
      }
      deuQuantos = true;
      continue;
    }
    // The block is opened before the target is chosen, so --serie itself becomes the first option
    // of its own block.
    if (nome == "--serie") blocos.emplace_back();
    (blocos.empty() ? comuns : blocos.back()).emplace_back(nome, *valor);
  }

  // One without the other is refused: the key signs and the certificate has to be the one for that
  // key.
  if (o->arquivoChave.empty() != o->arquivoCertificado.empty()) {
    *erro = "--chave-privada e --certificado vão juntos";
    return false;
  }
  if (deuQuantos && blocos.size() > 1) {
    *erro = "--dispositivos aceita no máximo um --serie";
    return false;
  }
  // With --dispositivos, the one device given is the pattern of them all.
  if (deuQuantos && !blocos.empty()) {
    // Appended after the common options so that those given after --serie still win. With `blocos`
    // emptied, the loop below treats the device as a pattern: serial numbers are counted up, and
    // its link and files count as shared.
    comuns.insert(comuns.end(), blocos[0].begin(), blocos[0].end());
    blocos.clear();
  }
  // With neither --serie nor --dispositivos this is 1: a single device made from the defaults and
  // the common options.
  const int n = blocos.empty() ? quantos : static_cast<int>(blocos.size());

  o->dispositivos.clear();
  std::set<std::string> series, links, arquivos;
  for (int i = 0; i < n; ++i) {
    OpcoesDispositivo d;
    const Valores proprios = blocos.empty() ? Valores{} : blocos[i];
    // The common options go first so that the device's own values replace them.
    if (!Aplica(comuns, &d, erro) || !Aplica(proprios, &d, erro)) return false;
    ConfiguracaoSimulador& c = d.configuracao;
    std::string& serie = c.dispositivo.numeroSerie;
    // Only devices made from one pattern are counted up; with blocks, each --serie stands as
    // given. The serial number must be final before this point is passed, because the file
    // suffixes below use it.
    if (blocos.empty() && !SomaSerie(serie, i, &serie)) {
      *erro = "números de série demais a partir de " + serie;
      return false;
    }
    // Each device its own USB device and tty in the tree.
    c.usbSysfs = "1-" + std::to_string(i + 1);
    // Device 0 gets 1-1 and ttyACM0, device 1 gets 1-2 and ttyACM1. Separate names let several
    // devices share one --sysfs directory, which is why that path is not among those checked for
    // repetition.
    c.ttySysfs = "ttyACM" + std::to_string(i);
    // A single device keeps its paths exactly as given. With several, only inherited paths change:
    // a common --grava q.bin becomes q.bin.900004020 for that serial number. Links are numbered by
    // position, so with a common DIR/COM3 and an own --link on the second device, the third still
    // gets DIR/COM5.
    if (n > 1) {
      if (!c.link.empty() && !Tem(proprios, "--link"))
        c.link = NumeraLink(c.link, i);
      if (!d.arquivoQuadros.empty() && !Tem(proprios, "--grava"))
        d.arquivoQuadros += "." + serie;
      std::string& estado = c.dispositivo.arquivoEstado;
      if (!estado.empty() && !Tem(proprios, "--estado-arquivo"))
        estado += "." + serie;
    }
    if (!series.insert(serie).second) {
      *erro = "número de série repetido: " + serie;
      return false;
    }
    // Frame captures and state files share one set, so a capture may not name a state file either,
    // not even within the same device. Links are compared only with links. Empty paths mean the
    // option is unused and may repeat.
    for (const auto& [caminho, conjunto] :
         {std::pair{c.link, &links}, std::pair{d.arquivoQuadros, &arquivos},
          std::pair{c.dispositivo.arquivoEstado, &arquivos}})
      if (!caminho.empty() && !conjunto->insert(caminho).second) {
        *erro = "dois dispositivos com " + caminho;
        return false;
      }
    // The move comes last because c, serie and estado refer into d.
    o->dispositivos.push_back(std::move(d));
  }
  return true;
}

}  // namespace satsim
