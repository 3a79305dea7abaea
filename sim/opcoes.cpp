#include "sim/opcoes.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace satsim {

namespace {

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

}  // namespace

std::string TextoAjuda() {
  return R"(Uso: satsim [opcoes]

Simula um SAT num pseudo-terminal. Escreve na saida padrao duas linhas: o
caminho do pty e o do link (vazia sem --link). Responde ate receber SIGINT ou
SIGTERM, ou ate a entrada padrao fechar quando ela e um pipe ou socket; ao sair
remove o link.

Dispositivo:
  --serie NUMERO         numero de serie (so digitos; padrao 900004019)
  --codigo TEXTO         codigo de ativacao (padrao 12345678)
  --estado ESTADO        ativo (padrao), nao-ativado ou bloqueado
  --link CAMINHO         cria CAMINHO como link simbolico para o pty
                         (ex.: DIR/COM3 com SATQELMO_DEV_DIR=DIR)
  --semente N            semente das chaves e assinaturas (0: sorteada)

Falhas (--falha MODO):
  nenhuma                responde certo (padrao)
  silencio               le o pedido e nunca responde
  atraso                 responde depois de --atraso MS (padrao 1000)
  gotejamento            cabecalho que declara --comprimento bytes, depois um
                         byte a cada --intervalo MS (padrao 20), sem fim; um
                         novo pedido encerra o gotejamento
  controle               quadro de controle de codigo --controle N (padrao 6;
                         17 e 21 levam a sequencia no byte 1 e --valor N nos
                         bytes 2 a 5; 22 a sequencia no byte 1);
                         --tamanho-controle N completa com zeros ate N bytes
                         e, de 14 em diante, declara N-14 nos bytes 9 a 12
  checksum               resposta certa com o byte de verificacao errado
  curto                  so os --bytes primeiros bytes (padrao 8)
  zero                   quadro de dados que declara 0 bytes de carga
  enorme                 cabecalho que declara --comprimento bytes (padrao
                         3145728), --bytes bytes de carga (padrao 4), e para
  metade                 metade do quadro de resposta, depois silencio
  desliga                metade do quadro, depois fecha o mestre (a linha cai
                         e nada mais e respondido)
  lixo                   --bytes bytes aleatorios (padrao 16) antes do quadro
                         certo, na mesma escrita

  --desde N              a falha vale a partir do N-esimo pedido (padrao 1)
  --ate N                e ate o N-esimo (padrao 0: sem fim)
  --na N                 so no N-esimo pedido (--desde N --ate N)

Outras:
  --verboso              cada pedido e resposta na saida de erro
  --grava ARQUIVO        acrescenta a ARQUIVO cada quadro de pedido recebido,
                         byte a byte como chegou (checksum errado incluido),
                         escrito no arquivo antes de a resposta sair
  --ignora-entrada       nao termina quando a entrada padrao fecha
  -h, --help             esta ajuda
)";
}

bool LeOpcoes(const std::vector<std::string>& argumentos, OpcoesSatsim* o,
              std::string* erro) {
  ConfiguracaoSimulador& c = o->configuracao;
  ConfiguracaoFalha& f = c.falha;
  using Leitor = std::function<bool(const std::string&)>;
  const std::map<std::string, Leitor> comValor = {
      {"--serie",
       [&](const std::string& v) {
         c.dispositivo.numeroSerie = v;
         return SoDigitos(v);
       }},
      {"--codigo",
       [&](const std::string& v) {
         c.dispositivo.codigoAtivacao = v;
         return CodigoAceitavel(v);
       }},
      {"--codigo-emergencia",
       [&](const std::string& v) {
         c.dispositivo.codigoEmergencia = v;
         return CodigoAceitavel(v);
       }},
      {"--estado-arquivo",
       [&](const std::string& v) {
         c.dispositivo.arquivoEstado = v;
         return !v.empty();
       }},
      {"--estado",
       [&](const std::string& v) {
         if (v == "ativo")
           c.dispositivo.estado = EstadoDispositivo::ativo;
         else if (v == "nao-ativado")
           c.dispositivo.estado = EstadoDispositivo::naoAtivado;
         else if (v == "bloqueado")
           c.dispositivo.estado = EstadoDispositivo::bloqueado;
         else
           return false;
         return true;
       }},
      {"--link",
       [&](const std::string& v) {
         c.link = v;
         return !v.empty();
       }},
      {"--semente",
       [&](const std::string& v) {
         return LeNumero<uint32_t>(v, 0, UINT32_MAX, &c.dispositivo.semente);
       }},
      {"--grava",
       [&](const std::string& v) {
         o->arquivoQuadros = v;
         return !v.empty();
       }},
      {"--falha",
       [&](const std::string& v) { return LeModoFalha(v, &f.modo); }},
      {"--atraso",
       [&](const std::string& v) {
         return LeNumero<int>(v, 0, 86'400'000, &f.atrasoMs);
       }},
      {"--intervalo",
       [&](const std::string& v) {
         return LeNumero<int>(v, 1, 86'400'000, &f.intervaloMs);
       }},
      {"--controle",
       [&](const std::string& v) {
         return LeNumero<uint8_t>(v, 0, 255, &f.codigoControle);
       }},
      {"--valor",
       [&](const std::string& v) {
         return LeNumero<uint32_t>(v, 0, UINT32_MAX, &f.valorControle);
       }},
      {"--tamanho-controle",
       [&](const std::string& v) {
         return LeNumero<size_t>(v, 0, 1 << 20, &f.tamanhoControle);
       }},
      {"--bytes",
       [&](const std::string& v) {
         return LeNumero<size_t>(v, 0, 1 << 20, &f.bytes);
       }},
      {"--comprimento",
       [&](const std::string& v) {
         return LeNumero<uint32_t>(v, 0, UINT32_MAX, &f.comprimentoDeclarado);
       }},
      {"--desde",
       [&](const std::string& v) {
         return LeNumero<int>(v, 1, INT32_MAX, &f.primeira);
       }},
      {"--ate",
       [&](const std::string& v) {
         return LeNumero<int>(v, 0, INT32_MAX, &f.ultima);
       }},
      {"--na",
       [&](const std::string& v) {
         if (!LeNumero<int>(v, 1, INT32_MAX, &f.primeira)) return false;
         f.ultima = f.primeira;
         return true;
       }},
  };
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
    if (nome.rfind("--", 0) == 0 && igual != std::string::npos) {
      valor = nome.substr(igual + 1);
      nome.resize(igual);
    }
    if (const auto s = semValor.find(nome); s != semValor.end() && !valor) {
      *s->second = true;
      continue;
    }
    const auto l = comValor.find(nome);
    if (l == comValor.end()) {
      *erro = "opcao desconhecida: " + argumentos[i];
      return false;
    }
    if (!valor) {
      if (i + 1 == argumentos.size()) {
        *erro = "falta o valor de " + nome;
        return false;
      }
      valor = argumentos[++i];
    }
    if (!l->second(*valor)) {
      *erro = "valor invalido para " + nome + ": " + *valor;
      return false;
    }
  }
  return true;
}

}  // namespace satsim
