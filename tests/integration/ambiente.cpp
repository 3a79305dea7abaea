/*
 * Builds the surroundings of one test and takes them down again. SetUp makes a fresh directory the
 * current one, points SATQELMO_DEV_DIR into it and loads the library; Inicia then starts devices
 * linked there. TearDown unloads the library first, then stops the simulators, and removes the
 * directory only after leaving it.
 */
#include "ambiente.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

std::string LeArquivo(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<uint8_t> QuadroRequisicao(const std::string& payload,
                                      uint8_t sequencia) {
  std::vector<uint8_t> q = {1, sequencia, 0, 0};
  // The payload length goes in four bytes, lowest first: 300 gives 44, 1, 0, 0.
  for (int i = 0; i < 4; ++i) q.push_back(uint8_t(payload.size() >> 8 * i));
  q.insert(q.end(), payload.begin(), payload.end());
  uint8_t soma = 0;
  // The sum starts at index 1, so the leading 1 is left out, and it wraps modulo 256.
  for (std::size_t i = 1; i < q.size(); ++i) soma += q[i];
  q.push_back(soma);
  return q;
}

void Ambiente::SetUp() {
  char modelo[] = "/tmp/satqelmo-int-XXXXXX";
  ASSERT_NE(mkdtemp(modelo), nullptr);
  diretorio_ = modelo;
  dev_ = diretorio_ + "/dev";
  ASSERT_EQ(mkdir(dev_.c_str(), 0755), 0);
  setenv("SATQELMO_DEV_DIR", dev_.c_str(), 1);
  anterior_ = std::filesystem::current_path().string();
  std::filesystem::current_path(diretorio_);
  ASSERT_TRUE(lib_.Carrega(diretorio_, InstanciaDaBiblioteca()));
}

void Ambiente::TearDown() {
  lib_.Descarrega();
  sims_.clear();
  std::filesystem::current_path(anterior_);
  std::filesystem::remove_all(diretorio_);
  unsetenv("SATQELMO_DEV_DIR");
}

satsim::Simulador& Ambiente::Inicia(const std::string& nome,
                                    satsim::ConfiguracaoSimulador c) {
  c.link = dev_ + "/" + nome;
  std::string erro;
  auto sim = satsim::Simulador::Inicia(std::move(c), &erro);
  if (!sim) {
    ADD_FAILURE() << "satsim: " << erro;
    std::abort();
  }
  sims_.push_back(std::move(sim));
  return *sims_.back();
}
