// The fixture of the core's unit tests: the library freshly loaded over the
// scripted platform, in a private current directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plataforma_roteirizada.h"

// A response data frame as a device sends it.
std::string QuadroDados(const std::string& payload, std::uint8_t sequencia = 0,
                        std::uint32_t tamanhoDeclarado = UINT32_MAX);

// A request frame as the library must write it.
std::string QuadroRequisicaoEsperado(const std::string& payload,
                                     std::uint8_t sequencia);

// A zlib stream of `texto`, as a device compresses a reply.
std::string Comprime(const std::string& texto);

// `v` as 4 little-endian bytes.
std::string U32(std::uint32_t v);

// The standard Base64 text of `bytes`, padded.
std::string Base64(const std::string& bytes);

// A small deterministic generator for the tests that try many random inputs.
class Sorteio {
 public:
  explicit Sorteio(std::uint32_t semente) : x_(semente) {}
  // A value from 0 to n - 1.
  std::uint32_t operator()(std::uint32_t n) {
    x_ ^= x_ << 13;
    x_ ^= x_ >> 17;
    x_ ^= x_ << 5;
    return x_ % n;
  }

 private:
  std::uint32_t x_;
};

std::string LeArquivo(const std::string& caminho);
void EscreveArquivo(const std::string& caminho, const std::string& conteudo);

// A new, empty directory under the system's temporary directory, with a
// random name; "" when none could be made.
std::string DiretorioPrivado();

// What a "\n" written to a file in text mode becomes on this platform,
// found out by writing one and reading it back as bytes.
const std::string& FimDeLinha();
// `texto` as a text-mode write puts it in a file: each '\n' as FimDeLinha().
std::string NoArquivo(const std::string& texto);
// The reverse: file bytes with each FimDeLinha() turned back into '\n'.
std::string DoArquivo(const std::string& bytes);

// The log entries of the file bytes `conteudo` (the text after each prefix,
// as the library wrote it before text mode changed its line ends), with the
// prefixes checked for shape.
std::vector<std::string> EntradasLog(const std::string& conteudo);

class NucleoTeste : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  Roteiro& r() { return RoteiroAtual(); }
  // Switches the log on into "log.txt" of the private directory.
  void LigaLog();
  std::vector<std::string> Log();
  // Answers the next write with one data frame holding `texto`.
  void Responde(const std::string& texto);
  // The scripted milliseconds from the request's write to the end of `f`.
  std::int64_t Duracao(const std::function<void()>& f);

  std::string diretorio_;
  std::string diretorioAnterior_;
};
