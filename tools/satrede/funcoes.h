// The functions clients call, by the last segment of their path: the export
// each one runs, the form fields it takes beside numero_caixa, whether it is
// administrative, and the export's own time limit.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace satrede {

enum class TipoCampo { texto, inteiro };

struct CampoFuncao {
  std::string_view nome;
  TipoCampo tipo = TipoCampo::texto;
  long long minimo = 0, maximo = 0;  // for integers
};

struct Funcao {
  std::string_view caminho;     // "enviardadosvenda"
  std::string_view exportacao;  // "EnviarDadosVenda"
  std::array<CampoFuncao, 3> campos;
  int numeroCampos;
  bool administrativa;
  int limiteMs;
  bool fiscal;  // a sale or a cancellation: its session is remembered
};

// None for an unknown function.
const Funcao* BuscaFuncao(std::string_view caminho);
const Funcao& FuncaoStatus();  // consultarstatusoperacional, for the polls
// The front end's own command that settles the sales and cancellations in
// doubt through ConsultarNumeroSessao ("resolverduvidas"): no client's
// path reaches it.
const Funcao& FuncaoResolucao();

// A reply's n-th field ('|'-separated, from 0), or empty.
std::string CampoResposta(const std::string& r, int n);

}  // namespace satrede
