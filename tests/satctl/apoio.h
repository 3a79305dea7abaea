// Running the satctl program from a test, in a private directory.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

// A private temporary directory, removed with everything in it.
class DiretorioTeste {
 public:
  DiretorioTeste();
  ~DiretorioTeste();
  DiretorioTeste(const DiretorioTeste&) = delete;
  DiretorioTeste& operator=(const DiretorioTeste&) = delete;

  const std::string& Caminho() const { return caminho_; }
  std::string Dentro(const std::string& relativo) const {
    return caminho_ + "/" + relativo;
  }
  void Escreve(const std::string& relativo, const std::string& texto) const;
  std::string Le(const std::string& relativo) const;
  // The names in the directory `relativo` ("" for the directory itself).
  std::vector<std::string> Lista(const std::string& relativo = "") const;

 private:
  std::string caminho_;
};

struct Execucao {
  int saida = -1;  // the exit status, or 128 + the signal
  std::string out, err;
};

// Runs satctl with `argumentos` in `diretorio`, standard input from
// /dev/null, the environment without its SATQELMO_ variables plus
// `ambiente`, and TMPDIR set to `tmp` when not empty.
Execucao ExecutaSatctl(
    const std::vector<std::string>& argumentos, const std::string& diretorio,
    const std::vector<std::pair<std::string, std::string>>& ambiente = {},
    const std::string& tmp = "");

// As ExecutaSatctl, with standard input, output and error on a new
// terminal (a pty): `responde` gets the terminal's output so far each time
// more arrives and returns what to type next (empty: nothing yet). The
// terminal's whole output lands in `out`.
Execucao ExecutaNoTerminal(
    const std::vector<std::string>& argumentos, const std::string& diretorio,
    const std::vector<std::pair<std::string, std::string>>& ambiente,
    const std::string& tmp,
    const std::function<std::string(const std::string&)>& responde);
