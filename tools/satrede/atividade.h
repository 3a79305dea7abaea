// What each device's commands leave for the metrics and the status page
// beyond the totals: each checkout's sales and cancellations (their
// failures, the device's refusals by code, the last result), the day's
// counts per checkout, the last hour minute by minute, and since when the
// device is up or down.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "datas.h"

namespace satrede {

// Buckets of the duration and queue-wait histograms, in seconds.
inline constexpr double kFaixas[] = {
    0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30, 60, 300, 1800};
inline constexpr size_t kNumeroFaixas = std::size(kFaixas);

// The bucket of a value: the first whose bound holds it, or the last
// (past every bound).
size_t FaixaDe(double segundos);
// The q-quantile (0 < q < 1) of counts per bucket (kNumeroFaixas + 1 of
// them, the last past every bound), by linear interpolation inside the
// bucket, as Prometheus's histogram_quantile does; past the last bound, the
// last bound. 0 with no counts.
double Quantil(const uint32_t* contagens, double q);

// A checkout's sales and cancellations (EnviarDadosVenda,
// CancelarUltimaVenda), by function.
struct VendasDoCaixa {
  unsigned long long falhas = 0;  // the library's transport code not 0
  std::map<std::string, unsigned long long> recusas;  // by the device's code
};

struct AtividadeCaixa {
  std::map<std::string, VendasDoCaixa> fiscal;  // by function
  // The last sale or cancellation: its function, result code, message and
  // time; never a document or a buyer's number.
  std::string ultimaFuncao, ultimoCodigo, ultimaMensagem, ultimaHora;
  int64_t dia = 0;  // the local day the day's counts are of
  unsigned long long comandosHoje = 0, falhasHoje = 0;
};

struct Minuto {
  int64_t minuto = -1;  // minutes since 1970 (UTC); -1 empty
  uint32_t comandos = 0;
  std::array<uint32_t, kNumeroFaixas + 1> duracao{}, espera{};
};

struct Atividade {
  std::map<int, AtividadeCaixa> caixas;  // only the checkouts seen
  std::array<Minuto, 60> minutos;
  bool ativo = false;
  std::string desde;  // when `ativo` last changed, ISO 8601; empty: never
};

// One command's outcome. `caixa` below 0 is satrede's own (the idle status
// poll): it counts in the hour, not in any checkout. `resultado` is the
// reply's result code, `mensagem` its message.
struct Resultado {
  int caixa = -1;
  std::string_view funcao;  // the export's name
  bool transporte = true;   // the library's transport code was 0
  std::string_view codigo, mensagem;
  double duracaoS = 0, esperaS = 0;
};
void RegistraResultado(Atividade* a, const Resultado& r, const Agora& agora,
                       const std::string& hora);

// The device's state as the last command (or a stopped worker) left it.
void MarcaAtivo(Atividade* a, bool ativo, const std::string& hora);

// Whether a function is a sale or a cancellation, and its success code.
bool FuncaoFiscal(std::string_view funcao, std::string_view* sucesso);

}  // namespace satrede
