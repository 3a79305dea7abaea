#include "arquivos.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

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

namespace {

// The file a path names once its symbolic links are followed, for a path
// whose final target does not exist (a dangling link, or a plain missing
// name). Links are followed as the system would, up to its own bound.
std::filesystem::path AlvoFinal(std::filesystem::path caminho) {
  std::error_code e;
  for (int i = 0; i < 40 && std::filesystem::is_symlink(
                                std::filesystem::symlink_status(caminho, e));
       ++i) {
    const std::filesystem::path alvo =
        std::filesystem::read_symlink(caminho, e);
    if (e) break;
    caminho = alvo.is_absolute() ? alvo : caminho.parent_path() / alvo;
  }
  return caminho;
}

}  // namespace

bool VerificaArquivoSaida(const std::string& caminho, std::string* erro) {
  std::error_code e;
  const auto estado = std::filesystem::status(caminho, e);
  if (std::filesystem::exists(estado)) {
    // A FIFO would block the write after the work is done (a sale made), a
    // device would swallow it: only a regular file is written. Nothing is
    // opened before this is known.
    if (std::filesystem::is_directory(estado)) {
      errno = EISDIR;
      *erro = Erro(caminho);
      return false;
    }
    if (!std::filesystem::is_regular_file(estado)) {
      *erro = caminho + ": não é um arquivo comum";
      return false;
    }
    if (std::FILE* f = std::fopen(caminho.c_str(), "r+b")) {
      std::fclose(f);
      return true;
    }
    *erro = Erro(caminho);
    return false;
  }
  // Missing (or a link to a missing file): the file it would be is created
  // and removed again, which leaves a link the user made as it was.
  const std::string alvo = AlvoFinal(caminho).string();
  std::FILE* f = std::fopen(alvo.c_str(), "wb");
  if (f == nullptr) {
    *erro = Erro(caminho);
    return false;
  }
  std::fclose(f);
  std::remove(alvo.c_str());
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
