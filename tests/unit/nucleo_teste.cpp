#include "nucleo_teste.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "api/buffer_retorno.h"
#include "api/log.h"
#include "api/status_erro.h"
#include "link/buffers_transporte.h"
#include "link/estado_porta.h"
#include "satqelmo.h"

std::string QuadroDados(const std::string& payload, std::uint8_t sequencia,
                        std::uint32_t tamanhoDeclarado) {
  std::uint32_t d = tamanhoDeclarado == UINT32_MAX
                        ? static_cast<std::uint32_t>(payload.size())
                        : tamanhoDeclarado;
  std::string q;
  q += '\x01';
  q += static_cast<char>(sequencia);
  q += std::string("\x07\x08\x09\x0a\x0b\x0c\x0d", 7);  // header bytes, ignored
  for (int i = 0; i < 4; ++i) q += static_cast<char>(d >> 8 * i);
  q += payload;
  std::uint8_t soma = 0;
  for (std::size_t i = 1; i < q.size(); ++i) soma += q[i];
  q += static_cast<char>(soma);
  return q;
}

std::string QuadroRequisicaoEsperado(const std::string& payload,
                                     std::uint8_t sequencia) {
  std::string q = {'\x01', static_cast<char>(sequencia), '\0', '\0'};
  for (int i = 0; i < 4; ++i) q += static_cast<char>(payload.size() >> 8 * i);
  q += payload;
  std::uint8_t soma = 0;
  for (std::size_t i = 1; i < q.size(); ++i) soma += q[i];
  q += static_cast<char>(soma);
  return q;
}

std::string LeArquivo(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void EscreveArquivo(const std::string& caminho, const std::string& conteudo) {
  std::ofstream f(caminho, std::ios::binary);
  f << conteudo;
}

std::vector<std::string> EntradasLog(const std::string& conteudo) {
  // Each entry: "\nDD/MM/YYYY HH:MM:SS:mmm " then the text. Texts in these
  // tests never hold a line feed followed by a digit pair and a '/'.
  std::vector<std::string> entradas;
  std::size_t pos = 0;
  while (pos < conteudo.size()) {
    EXPECT_EQ(conteudo[pos], '\n') << "at " << pos;
    std::size_t inicio = pos + 25;
    std::size_t proxima = inicio;
    for (;;) {
      proxima = conteudo.find('\n', proxima);
      if (proxima == std::string::npos ||
          (proxima + 3 < conteudo.size() && conteudo[proxima + 3] == '/' &&
           conteudo[proxima + 6] == '/'))
        break;
      ++proxima;
    }
    if (proxima == std::string::npos) proxima = conteudo.size();
    entradas.push_back(conteudo.substr(inicio, proxima - inicio));
    pos = proxima;
  }
  return entradas;
}

void NucleoTeste::SetUp() {
  ReiniciaRoteiro();
  EstadoPorta = RegistroEstadoPorta{};
  StatusErro = RegistroStatusErro{};
  std::memset(BufferRetorno, 0, kTamanhoBufferRetorno);
  std::memset(NomeArquivoLog, 0, kTamanhoNomeArquivoLog);
  CarregaBiblioteca();

  char modelo[] = "/tmp/satqelmo-unit-XXXXXX";
  ASSERT_NE(mkdtemp(modelo), nullptr);
  diretorio_ = modelo;
  diretorioAnterior_ = std::filesystem::current_path().string();
  std::filesystem::current_path(diretorio_);
}

void NucleoTeste::TearDown() {
  DescarregaBiblioteca();
  std::filesystem::current_path(diretorioAnterior_);
  std::filesystem::remove_all(diretorio_);
}

void NucleoTeste::LigaLog() { ArquivoLog("log.txt"); }

std::vector<std::string> NucleoTeste::Log() {
  return EntradasLog(LeArquivo(diretorio_ + "/log.txt"));
}

void NucleoTeste::Responde(const std::string& texto) {
  r().respostas.push_back({QuadroDados(texto)});
}
