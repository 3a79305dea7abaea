// satctl's command line: the options and the positional words.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "comandos.h"
#include "formatacao.h"

namespace satctl {

struct Opcoes {
  bool ajuda = false;
  bool versao = false;  // --versao
  // The command and its arguments, as given.
  std::vector<std::string> posicionais;

  std::optional<std::string> porta;
  std::optional<std::int32_t> sessao;
  std::optional<std::string> codigo;
  std::optional<std::string> log;
  std::optional<std::string> saidaDocumento;  // -o
  Formato formato = Formato::nomes;
  // --codificacao: utf-8, 1252 or oem (the output's encoding on Windows).
  std::optional<std::string> codificacao;

  // Options of some commands only; `dadas` has the OpcaoComando bit of each
  // one given.
  unsigned dadas = 0;
  int tipo = 1;  // AtivarSAT: 1, certificate by AC-SAT/SEFAZ
  std::string cnpj;
  int uf = 35;  // AtivarSAT: SP, where the SAT runs
  std::string assinatura;
  int opcao = 1;  // TrocarCodigoDeAtivacao: 1, by the activation code
  std::optional<std::string> novoCodigo;
  std::optional<std::string> confirmacao;

  // The embedded simulator.
  bool sim = false;
  std::string simSerie = "900004019";
  std::string simCodigo = "12345678";
  std::string simEstado = "ativo";
};

// Reads the arguments after the program name. Options may come before and
// after the command; "--" ends them. False with a message in *erro for an
// unknown option, a missing value or a value out of range.
bool LeOpcoes(std::span<const std::string> argumentos, Opcoes* opcoes,
              std::string* erro);

// True when --json is among the options of `argumentos` (before any "--"),
// also when they could not be read: a usage error is then a JSON object.
bool PedeJson(std::span<const std::string> argumentos);

// Checks the options against the command that runs: its own options, the
// output file, --sim. False with a message in *erro.
bool ValidaOpcoes(const Opcoes& opcoes, const Comando& comando,
                  std::string* erro);

// A session number as satctl takes it: 0 to 999999 (six digits).
bool LeNumeroSessao(const std::string& texto, std::int32_t* numero);

// The two-digit IBGE code of a state, given as the code or as its letters
// ("35" or "SP"); 0 when it names none.
int CodigoUf(const std::string& texto);

}  // namespace satctl
