#include "arquivos.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "erros_sistema.h"

namespace satctl {

namespace {

// Far beyond what one frame carries, even compressed; a bound on memory.
constexpr std::size_t kMaximoEntrada = 64u << 20;

std::string Erro(const std::string& caminho) {
  return caminho + ": " + MensagemErroSistema(errno);
}

}  // namespace

bool LeArquivoEntrada(const std::string& caminho, std::string* conteudo,
                      std::string* erro) {
  const bool entradaPadrao = caminho == "-";
  std::FILE* f = entradaPadrao ? stdin : std::fopen(caminho.c_str(), "rb");
  if (f == nullptr) {
    *erro = Erro(caminho);
    return false;
  }
  conteudo->clear();
  char bloco[65536];
  std::size_t n;
  bool cabe = true;
  while ((n = std::fread(bloco, 1, sizeof bloco, f)) > 0) {
    if (conteudo->size() + n > kMaximoEntrada) {
      cabe = false;
      break;
    }
    conteudo->append(bloco, n);
  }
  const bool falhou = std::ferror(f) != 0;
  if (falhou) *erro = Erro(caminho);
  if (!entradaPadrao) std::fclose(f);
  if (falhou) return false;
  if (!cabe) {
    *erro = caminho + ": maior que 64 MiB";
    return false;
  }
  if (conteudo->find('\0') != std::string::npos) {
    *erro = caminho + ": contém um byte zero (não é um texto)";
    return false;
  }
  return true;
}

bool VerificaArquivoSaida(const std::string& caminho, std::string* erro) {
  if (std::FILE* f = std::fopen(caminho.c_str(), "r+b")) {
    std::fclose(f);
    return true;
  }
  if (errno != ENOENT) {
    *erro = Erro(caminho);
    return false;
  }
  std::FILE* f = std::fopen(caminho.c_str(), "wb");
  if (f == nullptr) {
    *erro = Erro(caminho);
    return false;
  }
  std::fclose(f);
  std::remove(caminho.c_str());
  return true;
}

bool GravaArquivo(const std::string& caminho, const std::string& conteudo,
                  std::string* erro) {
  std::FILE* f = std::fopen(caminho.c_str(), "wb");
  if (f == nullptr) {
    *erro = Erro(caminho);
    return false;
  }
  const bool escrito =
      std::fwrite(conteudo.data(), 1, conteudo.size(), f) == conteudo.size();
  if (std::fclose(f) != 0 || !escrito) {
    *erro = Erro(caminho);
    return false;
  }
  return true;
}

}  // namespace satctl
