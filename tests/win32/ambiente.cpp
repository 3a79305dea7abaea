/*
 * Reads what the runner passed to the test program, and loads whole files for comparison. The
 * named accessors look the variable up anew on each call, and an unset variable cannot be told
 * from one set to empty.
 */
#include "ambiente.h"

#include <cstdio>
#include <cstdlib>

std::string Ambiente(const char* nome) {
  const char* valor = std::getenv(nome);
  return valor != nullptr ? valor : "";
}

std::int32_t AmbienteNumero(const char* nome, std::int32_t padrao) {
  std::string valor = Ambiente(nome);
  // The default covers only an absent or empty value: "7" gives 7, but text without leading digits
  // gives 0 through atoi.
  return valor.empty() ? padrao : std::atoi(valor.c_str());
}

std::int32_t PortaSat() {
  return AmbienteNumero("SATQELMO_TESTE_PORTA_SAT", 3);
}
std::string SerieSat() { return Ambiente("SATQELMO_TESTE_SERIE_SAT"); }
std::string QuadrosSat() { return Ambiente("SATQELMO_TESTE_QUADROS_SAT"); }
std::int32_t PortaMuda() {
  return AmbienteNumero("SATQELMO_TESTE_PORTA_MUDA", 4);
}
std::int32_t PortaAusente() {
  return AmbienteNumero("SATQELMO_TESTE_PORTA_AUSENTE", 200);
}
std::string ArvoreDispositivos() { return Ambiente("SATQELMO_TESTE_ARVORE"); }
std::string SerieSatArvore() { return Ambiente("SATQELMO_TESTE_SERIE_ARVORE"); }
std::string PortaSatArvore() { return Ambiente("SATQELMO_TESTE_PORTA_ARVORE"); }

std::string LeArquivo(const std::string& caminho) {
  std::string conteudo;
  std::FILE* arquivo = std::fopen(caminho.c_str(), "rb");
  if (arquivo == nullptr) return conteudo;
  char bloco[4096];
  std::size_t lidos;
  // Appending by length keeps zero bytes; 5000 bytes arrive as 4096, then 904.
  while ((lidos = std::fread(bloco, 1, sizeof bloco, arquivo)) > 0)
    conteudo.append(bloco, lidos);
  std::fclose(arquivo);
  return conteudo;
}
