// satctl: calls the library's exports from the command line and prints what
// a host sees: the reply text and the error record.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "satqelmo.h"

namespace {

void Uso() {
  std::fputs(
      "uso: satctl [--porta N] [--sessao N] [--log ARQUIVO] COMANDO [ARGS]\n"
      "\n"
      "  --porta N     porta COMN (AbreSerialSAT); sem ela, a busca "
      "automatica\n"
      "  --sessao N    numero de sessao; sem ele, GeraNumeroSessao\n"
      "  --log ARQ     liga o log de diagnostico em ARQ (ArquivoLog)\n"
      "\n"
      "comandos:\n"
      "  consultar-sat\n"
      "  status-operacional CODIGO_ATIVACAO\n"
      "  enviar-venda CODIGO_ATIVACAO ARQUIVO_XML   (mostra tambem o CF-e)\n"
      "  sessao                                     (GeraNumeroSessao)\n"
      "\n"
      "Variaveis: SATQELMO_DEV_DIR (diretorio das portas, /dev),\n"
      "SATQELMO_SYSFS_ROOT (/sys), SATQELMO_TRACE (rastro em stderr).\n",
      stderr);
}

// Shows the library's Latin-1 text as UTF-8, and control bytes escaped so
// that the binary tail of a reply stays readable.
void MostraTexto(const char* rotulo, const char* texto) {
  std::printf("%s", rotulo);
  for (const char* p = texto; *p != '\0'; ++p) {
    auto c = static_cast<unsigned char>(*p);
    if (c < 0x20 && c != '\n') {
      std::printf("\\x%02x", c);
    } else if (c >= 0x80) {
      std::putchar(0xC0 | c >> 6);
      std::putchar(0x80 | (c & 0x3F));
    } else {
      std::putchar(c);
    }
  }
  std::putchar('\n');
}

// Prints the error record and returns its code.
std::int32_t MostraStatus() {
  char registro[SATQELMO_TAMANHO_STATUS];
  CodigoErro(registro);
  std::int32_t codigo;
  std::memcpy(&codigo, registro, sizeof codigo);
  std::printf("CodigoErro: %d\n", static_cast<int>(codigo));
  MostraTexto("mensagem:   ", registro + 4);
  return codigo;
}

bool LeArquivo(const char* caminho, std::string& conteudo) {
  std::ifstream f(caminho, std::ios::binary);
  if (!f) return false;
  std::stringstream s;
  s << f.rdbuf();
  conteudo = s.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  std::size_t i = 0;
  bool temSessao = false;
  std::int32_t sessao = 0;
  for (; i < args.size() && args[i].starts_with("--"); ++i) {
    if (i + 1 >= args.size()) {
      Uso();
      return 2;
    }
    if (args[i] == "--porta") {
      AbreSerialSAT(std::atoi(argv[i + 2]), 0, 0, 0, 0);
    } else if (args[i] == "--sessao") {
      sessao = std::atoi(argv[i + 2]);
      temSessao = true;
    } else if (args[i] == "--log") {
      ArquivoLog(argv[i + 2]);
    } else {
      Uso();
      return 2;
    }
    ++i;
  }
  if (i >= args.size()) {
    Uso();
    return 2;
  }
  const std::string_view comando = args[i];
  char* const* resto = argv + 1 + i + 1;
  const std::size_t nResto = args.size() - i - 1;
  if (!temSessao) sessao = GeraNumeroSessao();

  const char* resposta = nullptr;
  if (comando == "consultar-sat" && nResto == 0) {
    resposta = ConsultarSAT(sessao);
  } else if (comando == "status-operacional" && nResto == 1) {
    resposta = ConsultarStatusOperacional(sessao, resto[0]);
  } else if (comando == "enviar-venda" && nResto == 2) {
    std::string xml;
    if (!LeArquivo(resto[1], xml)) {
      std::fprintf(stderr, "satctl: nao consegui ler %s\n", resto[1]);
      return 2;
    }
    resposta = EnviarDadosVenda(sessao, resto[0], xml.c_str());
  } else if (comando == "sessao" && nResto == 0) {
    std::printf("%d\n", static_cast<int>(sessao));
    return 0;
  } else {
    Uso();
    return 2;
  }
  MostraTexto("resposta:   ", resposta);
  const std::int32_t codigo = MostraStatus();
  if (comando == "enviar-venda") MostraTexto("CF-e:       ", Base64ToAscii());
  CloseSerial();
  return codigo == 0 ? 0 : 1;
}
