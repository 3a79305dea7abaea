// Several threads of one host calling commands at once: every exchange is
// whole on the wire, and every reply is its own command's.
#include <cctype>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ambiente.h"

namespace {

constexpr int kFios = 4;
constexpr int kComandosPorFio = 8;

// The session number of a request frame whose length and checksum are
// right; -1 for any other bytes.
int SessaoDoQuadro(const std::vector<uint8_t>& q) {
  if (q.size() < 9 || q[0] != 1) return -1;
  uint32_t l = 0;
  for (int i = 0; i < 4; ++i) l |= uint32_t{q[4 + i]} << 8 * i;
  if (q.size() != l + 9) return -1;
  uint8_t soma = 0;
  for (std::size_t i = 1; i < q.size() - 1; ++i) soma += q[i];
  if (soma != q.back()) return -1;
  return std::stoi(std::string(q.begin() + 8, q.begin() + 14));
}

class FiosTeste : public Ambiente {};

TEST_F(FiosTeste, CadaTrocaInteiraNaLinhaECadaRespostaDoSeuComando) {
  auto& sat = Inicia("COM3");
  lib_.AbreSerialSAT(3, 0, 0, 0, 0);
  lib_.ArquivoLog("log.txt");

  // Half the threads call without a lock of their own (their replies may be
  // overwritten by another thread's before they read them); the other half
  // hold the host's lock over each command and its read of the reply, as
  // the header tells a host with several threads to do.
  std::mutex travaHost;
  std::vector<std::string> erros;
  std::mutex travaErros;
  std::vector<std::thread> fios;
  for (int f = 0; f < kFios; ++f) {
    fios.emplace_back([&, f] {
      for (int k = 0; k < kComandosPorFio; ++k) {
        const int32_t sessao = 1000 * (f + 1) + k;
        const bool status = (f + k) % 2 == 1;
        if (f % 2 == 0) {
          if (status)
            lib_.ConsultarStatusOperacional(sessao, "12345678");
          else
            lib_.ConsultarSAT(sessao);
          continue;
        }
        std::lock_guard<std::mutex> trava(travaHost);
        const std::string r =
            status ? lib_.ConsultarStatusOperacional(sessao, "12345678")
                   : lib_.ConsultarSAT(sessao);
        const auto campos = CamposResposta(r);
        char esperada[8];
        std::snprintf(esperada, sizeof esperada, "%06d", sessao);
        if (campos.size() != (status ? 28u : 5u) || campos[0] != esperada ||
            lib_.Codigo() != 0) {
          std::lock_guard<std::mutex> t(travaErros);
          erros.push_back(r.substr(0, 60));
        }
      }
    });
  }
  for (auto& t : fios) t.join();
  EXPECT_TRUE(erros.empty()) << erros.front();

  // satsim got every request as one whole frame.
  std::multiset<int> sessoes;
  for (const auto& q : sat.QuadrosRecebidos())
    sessoes.insert(SessaoDoQuadro(q));
  std::multiset<int> esperadas;
  for (int f = 0; f < kFios; ++f)
    for (int k = 0; k < kComandosPorFio; ++k)
      esperadas.insert(1000 * (f + 1) + k);
  EXPECT_EQ(sessoes, esperadas);

  // The log shows each request followed by its own reply, never another's:
  // entries are "\n", a 24-character time stamp and the text.
  std::vector<std::string> entradas;
  const std::string log = LeArquivo("log.txt");
  for (std::size_t pos = log.find('\n'); pos != std::string::npos;) {
    const std::size_t fim = log.find('\n', pos + 1);
    entradas.push_back(log.substr(pos + 25, fim == std::string::npos
                                                ? std::string::npos
                                                : fim - pos - 25));
    pos = fim;
  }
  const auto numerada = [](const std::string& e) {
    return e.size() > 7 && e[6] == '|' &&
           e.find_first_not_of("0123456789") == 6;
  };
  int pares = 0;
  for (std::size_t i = 0; i < entradas.size(); ++i) {
    if (!numerada(entradas[i]) || entradas[i].compare(7, 9, "Consultar"))
      continue;
    std::size_t j = i + 1;
    while (j < entradas.size() &&
           !(numerada(entradas[j]) && std::isdigit(entradas[j][7])))
      ++j;
    ASSERT_LT(j, entradas.size()) << entradas[i];
    EXPECT_EQ(entradas[j].substr(0, 7), entradas[i].substr(0, 7));
    ++pares;
  }
  EXPECT_EQ(pares, kFios * kComandosPorFio);
}

}  // namespace
