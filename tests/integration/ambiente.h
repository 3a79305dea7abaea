// What every test of the real library needs: a private directory with a
// device directory in it, the library freshly loaded, and simulated SATs.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "biblioteca.h"
#include "campos_resposta.h"
#include "sim/simulador.h"

std::string LeArquivo(const std::string& caminho);

// A request frame as the library must write it.
std::vector<uint8_t> QuadroRequisicao(const std::string& payload,
                                      uint8_t sequencia);

class Ambiente : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Which instance of the library the test loads: the process's shared one,
  // or one of its own for a test of what a fresh load does.
  virtual Biblioteca::Instancia InstanciaDaBiblioteca() const {
    return Biblioteca::Instancia::compartilhada;
  }

  // Starts a SAT whose pty is linked as DEV_DIR/<nome>.
  satsim::Simulador& Inicia(const std::string& nome,
                            satsim::ConfiguracaoSimulador c = {});

  std::string diretorio_;  // current directory of the test
  std::string dev_;        // SATQELMO_DEV_DIR
  Biblioteca lib_;
  std::vector<std::unique_ptr<satsim::Simulador>> sims_;

 private:
  std::string anterior_;
};
