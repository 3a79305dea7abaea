/*
 * Turns argv, an optional JSON file and one environment variable into a checked Configuracao, plus
 * the Acao to run. LeConfiguracao first collects the options without applying them, then LeArquivo
 * fills the struct, then the options are laid over it, so the command line wins where both give a
 * value. Confere runs last, on the merged result, because it also fills in a missing device,
 * activation code or name. A failure ends the reading with false and a reason in *erro, and *c may
 * then be partly filled.
 */
#include "configuracao.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "formulario.h"
#include "plataforma/plataforma.h"
#include "plataforma/tls.h"
#include "segredos.h"

namespace satrede {
namespace {

using nlohmann::json;

// Splits at the last colon, since an IPv6 host has colons of its own: "[::1]:8080" gives host
// "::1" and port 8080. A text with no colon, or with nothing before it, is refused, and *c changes
// only once both halves are good.
bool LeEscuta(const std::string& texto, Configuracao* c) {
  const size_t dois = texto.rfind(':');
  if (dois == std::string::npos || dois == 0) return false;
  std::string host = texto.substr(0, dois);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  const auto porta = LeInteiro(texto.substr(dois + 1), 0, 65535);
  if (!porta) return false;
  c->hostEscuta = host;
  c->portaEscuta = static_cast<int>(*porta);
  return true;
}

bool LeArquivoTexto(const std::string& caminho, std::string* texto) {
  bool ausente = false;
  std::string erro;
  return LeArquivoInteiro(caminho, texto, &ausente, &erro);
}

// Keeps ASCII letters and digits; other characters are dropped at the start, and each later run of
// them becomes one underscore, so "/hub/v1" gives "hub_v1". A base with no letter or digit gives
// "raiz". Different bases can end in the same name ("/a/b" and "/a-b" both give "a_b"), which
// Confere refuses.
std::string NomeDaBase(const std::string& base) {
  std::string nome;
  for (char c : base)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
        (c >= '0' && c <= '9'))
      nome.push_back(c);
    else if (!nome.empty() && nome.back() != '_')
      nome.push_back('_');
  return nome.empty() ? "raiz" : nome;
}

bool LeHash(const json& j, const char* chave, std::string* destino,
            std::string* erro) {
  // An absent key is no error: *destino keeps what it had, and an empty hash means that none is
  // set. A value that is not a string throws in the line below, and LeArquivo catches it.
  if (!j.contains(chave)) return true;
  *destino = j.at(chave).get<std::string>();
  if (HashValido(*destino)) return true;
  *erro = std::string(chave) + ": hash em formato desconhecido";
  return false;
}

bool LeDispositivo(const json& j, ConfiguracaoDispositivo* d,
                   std::string* erro) {
  d->base = j.value("base", d->base);
  d->nome = j.value("nome", std::string());
  if (j.contains("porta")) d->porta = j.at("porta").get<int>();
  d->serie = j.value("serie", std::string());
  d->codigo = j.value("codigo", std::string());
  // The file's content replaces a "codigo" given beside it.
  if (j.contains("codigo_arquivo")) {
    const std::string caminho = j.at("codigo_arquivo").get<std::string>();
    if (!LeArquivoTexto(caminho, &d->codigo)) {
      *erro = "n\xc3\xa3o consegui ler " + caminho;
      return false;
    }
    // A line break at the end of the file would otherwise become part of the activation code:
    // "1234\r\n" is read as "1234". Spaces and inner line breaks stay.
    while (!d->codigo.empty() &&
           (d->codigo.back() == '\n' || d->codigo.back() == '\r'))
      d->codigo.pop_back();
  }
  if (j.contains("caixas")) {
    // The keys are checkout numbers written as text: {"7": {"token_hash": "..."}} fills tokens[7].
    // A checkout without a hash gets no entry, so ConfereToken has nothing to match for it.
    for (const auto& [numero, caixa] : j.at("caixas").items()) {
      const auto n = LeInteiro(numero, 0, 999);
      if (!n) {
        *erro = "caixa " + numero + " fora de 0 a 999";
        return false;
      }
      std::string hash;
      if (!LeHash(caixa, "token_hash", &hash, erro)) return false;
      if (!hash.empty()) d->tokens[static_cast<int>(*n)] = hash;
    }
  }
  return true;
}

bool LeArquivo(const std::string& caminho, Configuracao* c, std::string* erro) {
  std::string texto;
  if (!LeArquivoTexto(caminho, &texto)) {
    *erro = "n\xc3\xa3o consegui ler " + caminho;
    return false;
  }
  try {
    // Malformed text throws here, and a value of the wrong type throws in the reads below; the one
    // catch at the end turns both into a message that starts with the file's path.
    const json j = json::parse(texto);
    if (j.contains("escuta") && !LeEscuta(j.at("escuta"), c)) {
      *erro = "escuta: HOST:PORTA";
      return false;
    }
    // These calls pass the field's present value as the default, so a key missing from the file
    // keeps the initial value from Configuracao, or for estado the directory LeConfiguracao has
    // already put there.
    c->estado = j.value("estado", c->estado);
    c->pagina = j.value("pagina_codigo", c->pagina);
    c->limiteCorpo = j.value("limite_corpo", c->limiteCorpo);
    c->tempoLeituraMs = j.value("tempo_leitura_ms", c->tempoLeituraMs);
    c->esperaExtraMs = j.value("espera_fila_ms", c->esperaExtraMs);
    c->retryAfterS = j.value("retry_after_s", c->retryAfterS);
    c->intervaloStatusMs = j.value("intervalo_status_ms", c->intervaloStatusMs);
    c->esperaDuvidaMs = j.value("espera_duvida_ms", c->esperaDuvidaMs);
    c->ultimasMaxBytes = j.value("ultimas_max_bytes", c->ultimasMaxBytes);
    c->ultimasMaxCaixas = j.value("ultimas_max_caixas", c->ultimasMaxCaixas);
    c->esperaTravaMs = j.value("espera_trava_ms", c->esperaTravaMs);
    c->conexoesMax = j.value("conexoes_max", c->conexoesMax);
    c->adminAberto = j.value("admin_aberto", c->adminAberto);
    c->saudeAberta = j.value("saude_aberta", c->saudeAberta);
    c->avisoSefazDias = j.value("pagina_aviso_sefaz_dias", c->avisoSefazDias);
    c->alarmeSefazDias =
        j.value("pagina_alarme_sefaz_dias", c->alarmeSefazDias);
    c->registro = j.value("registro", c->registro);
    c->certificado = j.value("certificado", c->certificado);
    c->chave = j.value("chave", c->chave);
    if (j.contains("admin")) {
      const json& a = j.at("admin");
      c->adminUsuario = a.value("usuario", std::string());
      if (!LeHash(a, "senha_hash", &c->adminSenhaHash, erro) ||
          !LeHash(a, "token_hash", &c->adminTokenHash, erro))
        return false;
    }
    if (j.contains("saude")) {
      const json& a = j.at("saude");
      c->saudeUsuario = a.value("usuario", std::string());
      if (!LeHash(a, "senha_hash", &c->saudeSenhaHash, erro) ||
          !LeHash(a, "token_hash", &c->saudeTokenHash, erro))
        return false;
    }
    if (j.contains("dispositivos")) {
      for (const json& d : j.at("dispositivos")) {
        ConfiguracaoDispositivo dispositivo;
        if (!LeDispositivo(d, &dispositivo, erro)) return false;
        c->dispositivos.push_back(std::move(dispositivo));
      }
    }
  } catch (const json::exception& e) {
    *erro = caminho + ": " + e.what();
    return false;
  }
  return true;
}

bool Confere(Configuracao* c, std::string* erro) {
  // With no device configured, one with the default base "/hub/v1" is added, which also makes
  // front() valid below. The environment variable is a fallback for the first device alone, used
  // when neither the file nor --codigo gave it a code.
  if (c->dispositivos.empty()) c->dispositivos.emplace_back();
  if (c->dispositivos.front().codigo.empty()) {
    const char* ambiente = std::getenv("SATREDE_CODIGO");
    if (ambiente != nullptr) c->dispositivos.front().codigo = ambiente;
  }
  for (size_t i = 0; i < c->dispositivos.size(); ++i) {
    auto& d = c->dispositivos[i];
    if (d.base.empty() || d.base.front() != '/' || d.base.back() == '/') {
      *erro = "base \"" + d.base +
              "\": come\xc3\xa7"
              "a com / e n\xc3\xa3o termina com /";
      return false;
    }
    if (d.codigo.empty()) {
      *erro =
          "falta o c\xc3\xb3"
          "digo de ativa\xc3\xa7\xc3\xa3o de " +
          d.base;
      return false;
    }
    // Must come before the comparison below: earlier devices already have their names by now, so
    // derived and configured names are compared alike.
    if (d.nome.empty()) d.nome = NomeDaBase(d.base);
    for (size_t k = 0; k < i; ++k)
      if (c->dispositivos[k].base == d.base ||
          c->dispositivos[k].nome == d.nome) {
        *erro = "dois dispositivos com a base ou o nome de " + d.base;
        return false;
      }
    // A lone device may leave both out and be found by the library's search; with several, each
    // has to say which one it is.
    if (c->dispositivos.size() > 1 && !d.porta && d.serie.empty()) {
      *erro = "com v\xc3\xa1rios dispositivos, cada um tem porta ou serie";
      return false;
    }
  }
  // ConfereSenha chooses the one hash to compute by user name. With the same name on both
  // credentials it would test the status password each time, and the administrator's would never
  // be accepted. Two names left empty count as equal here too.
  if (!c->saudeSenhaHash.empty() && !c->adminSenhaHash.empty() &&
      c->saudeUsuario == c->adminUsuario) {
    *erro = "saude e admin com o mesmo usu\xc3\xa1rio: escolha outro";
    return false;
  }
  if (c->conexoesMax < 1) {
    *erro = "conexoes_max: pelo menos 1";
    return false;
  }
  // Keeps 1 <= warning < alarm <= 3650: the defaults 5 and 9 pass, while 9 and 9 are refused.
  if (c->avisoSefazDias < 1 || c->alarmeSefazDias <= c->avisoSefazDias ||
      c->alarmeSefazDias > 3650) {
    *erro =
        "pagina_aviso_sefaz_dias e pagina_alarme_sefaz_dias: de 1 a 3650, o "
        "aviso antes do alarme";
    return false;
  }
  if (c->certificado.empty() != c->chave.empty()) {
    *erro = "HTTPS pede certificado e chave";
    return false;
  }
  if (!c->certificado.empty() && !HttpsDisponivel()) {
    *erro =
        "HTTPS s\xc3\xb3 na vers\xc3\xa3o de Linux: esta vers\xc3\xa3o "
        "para Windows n\xc3\xa3o tem OpenSSL (tire certificado e chave da "
        "configura\xc3\xa7\xc3\xa3o)";
    return false;
  }
  return true;
}

}  // namespace

// Expects a freshly built *c: LeArquivo appends to dispositivos, and fields that no source sets
// keep their initial values.
bool LeConfiguracao(int argc, char** argv, Configuracao* c, Acao* acao,
                    std::string* erro) {
  *acao = Acao::servir;
  c->estado = DiretorioEstadoPadrao();
  std::optional<std::string> arquivo, escuta, codigo, admin, estado;
  std::optional<int> porta;
  bool aberto = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument as the value and moves i past it, so the loop does not read it as an
    // option; even one starting with "--" is taken. The copy has to be made before Apaga
    // overwrites the argument in argv.
    auto valor = [&](std::optional<std::string>* destino, bool segredo) {
      if (i + 1 >= argc) {
        *erro = a + " pede um valor";
        return false;
      }
      *destino = argv[++i];
      if (segredo) Apaga(argv[i]);
      return true;
    };
    // The options that name an action end the reading at once: later arguments are not looked at,
    // no file is read and Confere does not run, so these actions need no valid configuration.
    if (a == "--ajuda" || a == "-h" || a == "--help") {
      *acao = Acao::ajuda;
      return true;
    } else if (a == "--hash-senha") {
      *acao = Acao::hashSenha;
      return true;
    } else if (a == "--hash-token") {
      *acao = Acao::hashToken;
      return true;
    } else if (a == "--gera-token") {
      *acao = Acao::geraToken;
      return true;
    } else if (a == "--trabalhador") {
      *acao = Acao::trabalhador;
      return true;
    } else if (a == "--config") {
      if (!valor(&arquivo, false)) return false;
    } else if (a == "--escuta") {
      if (!valor(&escuta, false)) return false;
    } else if (a == "--codigo") {
      if (!valor(&codigo, true)) return false;
    } else if (a == "--admin") {
      if (!valor(&admin, true)) return false;
    } else if (a == "--estado") {
      if (!valor(&estado, false)) return false;
    } else if (a == "--admin-aberto") {
      aberto = true;
    } else if (a == "--porta") {
      std::optional<std::string> texto;
      if (!valor(&texto, false)) return false;
      const auto n = LeInteiro(*texto, -99999, 999999);
      if (!n) {
        *erro = "--porta: um n\xc3\xbamero (COM<n>)";
        return false;
      }
      porta = static_cast<int>(*n);
    } else {
      *erro = "op\xc3\xa7\xc3\xa3o desconhecida: " + a;
      return false;
    }
  }
  if (arquivo && !LeArquivo(*arquivo, c, erro)) return false;
  if (escuta && !LeEscuta(*escuta, c)) {
    *erro = "--escuta: HOST:PORTA";
    return false;
  }
  if (estado) c->estado = *estado;
  // The flag can only turn the setting on; without it the file's value stands.
  if (aberto) c->adminAberto = true;
  if (admin) {
    // Splits at the first colon, unlike LeEscuta, so that a password may contain colons: "ana:x:y"
    // is user "ana" with password "x:y".
    const size_t dois = admin->find(':');
    if (dois == std::string::npos || dois == 0) {
      *erro = "--admin: USUARIO:SENHA";
      return false;
    }
    c->adminUsuario = admin->substr(0, dois);
    // Only the hash goes into the configuration, so the hash is made before the string's clear
    // text is overwritten.
    c->adminSenhaHash = HashSenha(admin->substr(dois + 1));
    Apaga(admin->data());
  }
  if (porta || codigo) {
    // Both options act on the first device of the file, or on a default one created here when it
    // lists none.
    if (c->dispositivos.empty()) c->dispositivos.emplace_back();
    if (porta) {
      c->dispositivos.front().porta = porta;
      // Inicia prefers nomePorta, the port found for a serial number, over porta. A serial number
      // left from the file could therefore win over --porta.
      c->dispositivos.front().serie.clear();
    }
    if (codigo) c->dispositivos.front().codigo = *codigo;
  }
  // Tested after the merge, so an open setting from one source also conflicts with a credential
  // from the other. A token hash counts as much as a password hash.
  if (c->AdminConfigurado() && c->adminAberto) {
    *erro = "--admin-aberto com credencial de administrador: escolha um";
    return false;
  }
  return Confere(c, erro);
}

std::string TextoAjuda() {
  std::string texto =
      R"(Uso: satrede [--config ARQUIVO] [--porta N] [--codigo CODIGO]
               [--escuta HOST:PORTA] [--estado DIR]
               [--admin USUARIO:SENHA | --admin-aberto]
       satrede --hash-senha | --hash-token | --gera-token

Compartilha um ou mais SATs com os caixas da loja por HTTP. As opções valem
sobre o arquivo de configuração (JSON). O código de ativação também vem do
arquivo ou da variável SATREDE_CODIGO: na linha de comando ele fica visível
para os outros usuários da máquina enquanto o programa inicia.

  --porta N        a porta COM<N> (sem ela, a busca automática da biblioteca)
  --codigo CODIGO  código de ativação do SAT
  --escuta H:P     endereço e porta (padrão 127.0.0.1:8080)
  --estado DIR     onde guarda sessões e códigos (padrão @ESTADO@)
  --admin U:S      credencial das funções administrativas
  --admin-aberto   funções administrativas sem credencial (só em laboratório)
  --hash-senha     lê uma senha da entrada e escreve o seu hash
  --hash-token     lê um token da entrada e escreve o seu hash
  --gera-token     escreve um token novo e o seu hash
)";
  // The placeholder has to stay in the text above: without it find gives npos and replace throws
  // std::out_of_range. The 8 is its length.
  texto.replace(texto.find("@ESTADO@"), 8, DiretorioEstadoPadrao());
  if (!HttpsDisponivel())
    texto +=
        "\nHTTPS (certificado e chave) s\xc3\xb3 na vers\xc3\xa3o de "
        "Linux.\n";
  return texto;
}

}  // namespace satrede
