/*
 * Files each finished command into a ring of 60 minutes and, when it came from a checkout, into
 * that checkout's day and fiscal counts. FaixaDe picks the histogram bucket on the way in, and
 * Quantil turns such buckets back into an estimate; both need kFaixas in ascending order.
 */
#include "atividade.h"

#include "datas.h"

namespace satrede {

size_t FaixaDe(double segundos) {
  for (size_t i = 0; i < kNumeroFaixas; ++i)
    if (segundos <= kFaixas[i]) return i;
  return kNumeroFaixas;
}

double Quantil(const uint32_t* contagens, double q) {
  unsigned long long total = 0;
  for (size_t i = 0; i <= kNumeroFaixas; ++i) total += contagens[i];
  if (total == 0) return 0;
  // With 10 values, all between 0.5 and 1 s, and q = 0.9, alvo is 9 and the result 0.5 + 0.5 * 9 /
  // 10 = 0.95.
  const double alvo = q * static_cast<double>(total);
  unsigned long long antes = 0;
  for (size_t i = 0; i <= kNumeroFaixas; ++i) {
    const unsigned long long ate = antes + contagens[i];
    if (static_cast<double>(ate) >= alvo && contagens[i] > 0) {
      if (i == kNumeroFaixas) return kFaixas[kNumeroFaixas - 1];
      const double baixo = i == 0 ? 0 : kFaixas[i - 1];
      return baixo + (kFaixas[i] - baixo) *
                         (alvo - static_cast<double>(antes)) /
                         static_cast<double>(contagens[i]);
    }
    antes = ate;
  }
  return kFaixas[kNumeroFaixas - 1];
}

bool FuncaoFiscal(std::string_view funcao, std::string_view* sucesso) {
  if (funcao == "EnviarDadosVenda") {
    *sucesso = "06000";
    return true;
  }
  if (funcao == "CancelarUltimaVenda") {
    *sucesso = "07000";
    return true;
  }
  return false;
}

void MarcaAtivo(Atividade* a, bool ativo, const std::string& hora) {
  // An empty desde lets the first call record its time even when the state equals the initial
  // false.
  if (a->ativo == ativo && !a->desde.empty()) return;
  a->ativo = ativo;
  a->desde = hora;
}

void RegistraResultado(Atividade* a, const Resultado& r, const Agora& agora,
                       const std::string& hora) {
  // Rounds down before 1970 too: -1 s falls in minute -1, not 0.
  const int64_t minuto =
      agora.utc >= 0 ? agora.utc / 60 : (agora.utc - 59) / 60;
  Minuto& m = a->minutos[static_cast<size_t>(((minuto % 60) + 60) % 60)];
  // Minutes 60 apart share a slot, so another minute's counts are cleared first.
  if (m.minuto != minuto) m = Minuto{minuto, 0, {}, {}};
  m.comandos++;
  m.duracao[FaixaDe(r.duracaoS)]++;
  m.espera[FaixaDe(r.esperaS)]++;
  if (r.caixa < 0) return;

  AtividadeCaixa& c = a->caixas[r.caixa];
  const int64_t dia = DiaDeSegundos(agora.local);
  if (c.dia != dia) {
    c.dia = dia;
    c.comandosHoje = c.falhasHoje = 0;
  }
  c.comandosHoje++;
  if (!r.transporte) c.falhasHoje++;
  std::string_view sucesso;
  if (!FuncaoFiscal(r.funcao, &sucesso)) return;
  VendasDoCaixa& f = c.fiscal[std::string(r.funcao)];
  if (!r.transporte)
    f.falhas++;
  else if (r.codigo != sucesso)
    f.recusas[std::string(r.codigo)]++;
  // Transport failures were counted above; this adds the device's refusals.
  if (r.transporte && r.codigo != sucesso) c.falhasHoje++;
  c.ultimaFuncao = r.funcao;
  c.ultimoCodigo = r.codigo;
  c.ultimaMensagem = r.mensagem;
  c.ultimaHora = hora;
}

}  // namespace satrede
