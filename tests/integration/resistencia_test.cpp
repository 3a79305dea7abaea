// Soak: many exchanges in one process against a simulated SAT, with the
// device unplugged and plugged back along the way. Nothing may grow but the
// log: resident memory, open descriptors, the library's state.
//
//   SATQELMO_RESISTENCIA_TROCAS=N   the number of exchanges (default 10000)
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ambiente.h"
#include "venda_exemplo.h"

namespace {

long MemoriaResidenteKiB() {
  std::ifstream f("/proc/self/status");
  std::string linha;
  while (std::getline(f, linha))
    if (linha.rfind("VmRSS:", 0) == 0) return std::atol(linha.c_str() + 6);
  return -1;
}

int DescritoresAbertos() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d) != nullptr) ++n;
    closedir(d);
  }
  return n;
}

int Trocas() {
  const char* valor = std::getenv("SATQELMO_RESISTENCIA_TROCAS");
  return valor != nullptr && std::atoi(valor) > 0 ? std::atoi(valor) : 10000;
}

class ResistenciaTeste : public Ambiente {};

TEST_F(ResistenciaTeste, MilharesDeTrocasSemCrescerNadaAlemDoLog) {
  Inicia("COM3");
  lib_.AbreSerialSAT(3, 0, 0, 0, 0);
  lib_.ArquivoLog("soak.log");
  const std::string venda = VendaExemplo(20);
  const int total = Trocas();
  const int aquecimento = std::min(200, total / 10);

  long memoriaInicial = 0;
  int descritoresIniciais = 0;
  std::uintmax_t logAntes = 0;
  int falhas = 0, falhasDesligado = 0;
  for (int i = 0; i < total; ++i) {
    const int32_t sessao = i % 999999 + 1;
    if (i == aquecimento) {
      // Every kind of exchange has run and every block the library keeps
      // exists: from here on nothing but the log may grow.
      memoriaInicial = MemoriaResidenteKiB();
      descritoresIniciais = DescritoresAbertos();
      logAntes = std::filesystem::file_size("soak.log");
    }
    if (i == total / 2) {
      // Unplugged and plugged back while the port is open.
      sims_.clear();
      Inicia("COM3");
    }
    std::string resposta;
    switch (i % 10) {
      case 0:
        resposta = lib_.EnviarDadosVenda(sessao, "12345678", venda.c_str());
        break;
      case 1:
        resposta = lib_.ConsultarStatusOperacional(sessao, "12345678");
        break;
      case 2:
        // A stored session: replies of a steady size, unlike the device's
        // log, which grows with every command it handles.
        resposta = lib_.ConsultarNumeroSessao(sessao, "12345678", sessao - 2);
        break;
      default:
        resposta = lib_.ConsultarSAT(sessao);
        break;
    }
    if (lib_.Codigo() != 0) {
      ++falhas;
      if (i == total / 2) ++falhasDesligado;
      EXPECT_NE(resposta.find("|9999|"), std::string::npos) << resposta;
    }
  }
  // The replug costs no command: the first one after it reopens the port.
  EXPECT_EQ(falhas, 0);
  EXPECT_EQ(falhasDesligado, 0);
  const long memoriaFinal = MemoriaResidenteKiB();
  std::printf(
      "trocas: %d, memoria residente: %ld KiB -> %ld KiB, "
      "descritores: %d -> %d, log: +%ju bytes\n",
      total, memoriaInicial, memoriaFinal, descritoresIniciais,
      DescritoresAbertos(), std::filesystem::file_size("soak.log") - logAntes);
  // The simulator runs in this process: its event log (at most 10000 lines)
  // and its stored sessions (the last 100) are counted with the library.
  EXPECT_LE(memoriaFinal - memoriaInicial, 3072);
  EXPECT_EQ(DescritoresAbertos(), descritoresIniciais);
  EXPECT_GT(std::filesystem::file_size("soak.log"), logAntes);
}

}  // namespace
