// The real libsatqelmo.so against the satsim program on a pty, as a host runs
// it: N exchanges of each command kind with their median latency, the CPU time
// and page faults of this process per exchange (the device is another
// process, so its time is not counted), and the memory the library adds to a
// bare C host. Prints one table, then each target with PASS or FAIL. CPU
// times are medians: a virtual machine's scheduler adds outliers. zlib's
// share of a sale is measured inside the sale itself: this program defines
// the zlib entry points that the library calls, so the library's calls land
// here, are timed, and go on to zlib.
//
//   satqelmo_bench_troca [-n N] [-n-grande N] [--fuzz INPUTS_PER_S]
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "venda_exemplo.h"

extern char** environ;

namespace {

constexpr double kReferenciaMs = 150.0;

struct Exportacoes {
  std::int32_t (*AbreSerialSAT)(std::int32_t, std::int32_t, std::int32_t,
                                std::int32_t, std::int32_t);
  std::int32_t (*CloseSerial)();
  char* (*CodigoErro)(char*);
  char* (*ConsultarSAT)(std::int32_t);
  char* (*ConsultarStatusOperacional)(std::int32_t, const char*);
  char* (*EnviarDadosVenda)(std::int32_t, const char*, const char*);
};

template <typename F>
bool Busca(void* modulo, const char* nome, F*& destino) {
  destino = reinterpret_cast<F*>(dlsym(modulo, nome));
  if (destino == nullptr) std::fprintf(stderr, "no export %s\n", nome);
  return destino != nullptr;
}

std::optional<Exportacoes> CarregaBiblioteca(const char* caminho) {
  void* m = dlopen(caminho, RTLD_NOW);
  if (m == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return std::nullopt;
  }
  Exportacoes e{};
  if (!Busca(m, "AbreSerialSAT", e.AbreSerialSAT) ||
      !Busca(m, "CloseSerial", e.CloseSerial) ||
      !Busca(m, "CodigoErro", e.CodigoErro) ||
      !Busca(m, "ConsultarSAT", e.ConsultarSAT) ||
      !Busca(m, "ConsultarStatusOperacional", e.ConsultarStatusOperacional) ||
      !Busca(m, "EnviarDadosVenda", e.EnviarDadosVenda))
    return std::nullopt;
  return e;
}

std::int32_t Codigo(const Exportacoes& e) {
  char registro[804];
  e.CodigoErro(registro);
  std::int32_t codigo;
  std::memcpy(&codigo, registro, sizeof codigo);
  return codigo;
}

// A child process with a pipe to its standard input and one from its
// standard output.
struct Filho {
  pid_t pid = -1;
  int entrada = -1;  // our end of its standard input
  int saida = -1;    // our end of its standard output

  static std::optional<Filho> Inicia(const std::vector<std::string>& args) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return std::nullopt;
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&acoes, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&acoes, in[1]);
    posix_spawn_file_actions_addclose(&acoes, out[0]);
    std::vector<char*> argv;
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    Filho f;
    const int r =
        posix_spawn(&f.pid, argv[0], &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    close(in[0]);
    close(out[1]);
    f.entrada = in[1];
    f.saida = out[0];
    if (r != 0) {
      std::fprintf(stderr, "%s: %s\n", args[0].c_str(), std::strerror(r));
      f.Termina();
      return std::nullopt;
    }
    return f;
  }

  // One line of its output, without the line end; none at its end.
  std::optional<std::string> Linha() {
    std::string linha;
    char c;
    for (;;) {
      const ssize_t k = read(saida, &c, 1);
      if (k <= 0) return linha.empty() ? std::nullopt : std::optional(linha);
      if (c == '\n') return linha;
      linha += c;
    }
  }

  // Closes its standard input (satsim then stops) and waits for it.
  int Termina() {
    if (entrada >= 0) close(entrada);
    if (saida >= 0) close(saida);
    entrada = saida = -1;
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    pid = -1;
    return status;
  }
};

std::int64_t CpuNs(clockid_t relogio) {
  timespec t{};
  clock_gettime(relogio, &t);
  return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

// The CPU time spent in zlib's entry points while `ligada`; calls inside
// calls count once.
struct TempoZlib {
  bool ligada = false;
  int profundidade = 0;
  std::int64_t ns = 0;
  int chamadas = 0;
};
TempoZlib tempoZlib;

template <typename F, typename... A>
int ChamaZlib(const char* nome, A... args) {
  static F* real = reinterpret_cast<F*>(dlsym(RTLD_NEXT, nome));
  if (real == nullptr) return Z_STREAM_ERROR;
  if (!tempoZlib.ligada || tempoZlib.profundidade > 0) {
    ++tempoZlib.profundidade;
    const int r = real(args...);
    --tempoZlib.profundidade;
    return r;
  }
  ++tempoZlib.profundidade;
  const std::int64_t c0 = CpuNs(CLOCK_THREAD_CPUTIME_ID);
  const int r = real(args...);
  tempoZlib.ns += CpuNs(CLOCK_THREAD_CPUTIME_ID) - c0;
  ++tempoZlib.chamadas;
  --tempoZlib.profundidade;
  return r;
}

long Faltas() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt + u.ru_majflt;
}

double Mediana(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

double Media(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return v.empty() ? 0 : s / v.size();
}

struct Medida {
  std::string tipo;
  std::vector<double> ms, cpuUs, faltas;
  int falhas = 0;
  std::vector<double> zlibUs;  // zlib's share of each call
};

// One warm-up call, then n measured ones; a call that does not end with
// code 0 is counted as a failure.
Medida Mede(const std::string& tipo, int n, const Exportacoes& e,
            const std::function<void(int)>& chamada) {
  Medida m{tipo, {}, {}, {}, 0, {}};
  chamada(0);
  for (int i = 1; i <= n; ++i) {
    const long f0 = Faltas();
    tempoZlib.ns = 0;
    tempoZlib.ligada = true;
    const std::int64_t c0 = CpuNs(CLOCK_PROCESS_CPUTIME_ID);
    const auto t0 = std::chrono::steady_clock::now();
    chamada(i);
    const auto t1 = std::chrono::steady_clock::now();
    const std::int64_t c1 = CpuNs(CLOCK_PROCESS_CPUTIME_ID);
    tempoZlib.ligada = false;
    const long f1 = Faltas();
    m.zlibUs.push_back(tempoZlib.ns / 1000.0);
    m.ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    m.cpuUs.push_back((c1 - c0) / 1000.0);
    m.faltas.push_back(static_cast<double>(f1 - f0));
    if (Codigo(e) != 0) ++m.falhas;
  }
  return m;
}

// The floor of this machine: the same round on the same pty without the
// library (discard, flush, what has arrived taken without waiting, the
// request, the header and the rest of the reply), so that the library's figures
// can be read against it.
Medida LinhaNua(const std::string& caminho, int n) {
  Medida m{"same round, no library", {}, {}, {}, 0, {}};
  const int fd = open(caminho.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return m;
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &t);
  const std::string texto = "000001|ConsultarSAT";
  std::vector<std::uint8_t> quadro = {
      1, 0, 0, 0, static_cast<std::uint8_t>(texto.size()), 0, 0, 0};
  quadro.insert(quadro.end(), texto.begin(), texto.end());
  std::uint8_t soma = 0;
  for (std::size_t i = 1; i < quadro.size(); ++i) soma += quadro[i];
  quadro.push_back(soma);
  // Reads exactly `k` bytes, waiting at most 2 s for each piece.
  auto le = [fd](std::uint8_t* destino, std::size_t k) {
    std::size_t lidos = 0;
    while (lidos < k) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 2000) <= 0) return false;
      const ssize_t r = read(fd, destino + lidos, k - lidos);
      if (r <= 0) return false;
      lidos += static_cast<std::size_t>(r);
    }
    return true;
  };
  std::vector<std::uint8_t> resposta(1 << 16);
  for (int i = 0; i <= n; ++i) {
    const long f0 = Faltas();
    const std::int64_t c0 = CpuNs(CLOCK_PROCESS_CPUTIME_ID);
    const auto t0 = std::chrono::steady_clock::now();
    tcflush(fd, TCIFLUSH);
    tcdrain(fd);
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN) &&
           read(fd, resposta.data(), resposta.size()) > 0) {
    }
    bool certo = write(fd, quadro.data(), quadro.size()) ==
                 static_cast<ssize_t>(quadro.size());
    certo = certo && le(resposta.data(), 13);
    const std::size_t d = resposta[9] | resposta[10] << 8;
    certo = certo && d + 1 <= resposta.size() - 13 &&
            le(resposta.data() + 13, d + 1);
    const auto t1 = std::chrono::steady_clock::now();
    const std::int64_t c1 = CpuNs(CLOCK_PROCESS_CPUTIME_ID);
    const long f1 = Faltas();
    if (i == 0) continue;  // warm-up
    m.ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    m.cpuUs.push_back((c1 - c0) / 1000.0);
    m.faltas.push_back(static_cast<double>(f1 - f0));
    if (!certo) ++m.falhas;
  }
  close(fd);
  return m;
}

// The Base64 receipt that a sale reply carries after its sixth '|'.
std::string Recibo(const char* resposta) {
  const char* p = resposta;
  for (int i = 0; i < 6 && p != nullptr; ++i) {
    p = std::strchr(p, '|');
    if (p != nullptr) ++p;
  }
  return p == nullptr ? std::string() : std::string(p);
}

// The CPU time zlib itself spends on the sale (compress2 at level 2) and on
// its receipt (uncompress of a stream of it), median of a few runs, in ms.
double TempoZlibMs(const std::string& venda, const std::string& recibo) {
  std::vector<Bytef> comprimida(compressBound(venda.size()));
  uLongf n = comprimida.size();
  std::vector<Bytef> fluxo(compressBound(recibo.size()));
  uLongf m = fluxo.size();
  compress2(fluxo.data(), &m, reinterpret_cast<const Bytef*>(recibo.data()),
            recibo.size(), Z_DEFAULT_COMPRESSION);
  std::vector<Bytef> inflado(recibo.size() + 1);
  std::vector<double> tempos;
  for (int i = 0; i < 7; ++i) {
    const std::int64_t c0 = CpuNs(CLOCK_THREAD_CPUTIME_ID);
    n = comprimida.size();
    compress2(comprimida.data(), &n,
              reinterpret_cast<const Bytef*>(venda.data()), venda.size(), 2);
    uLongf k = inflado.size();
    uncompress(inflado.data(), &k, fluxo.data(), m);
    tempos.push_back((CpuNs(CLOCK_THREAD_CPUTIME_ID) - c0) / 1e6);
  }
  return Mediana(tempos);
}

struct Memoria {
  long antes = 0, consultas = 0, pico = 0, depois = 0;  // KiB
};

// The bare C host's figures, with the sale of `venda` from a file.
std::optional<Memoria> MedeMemoria(const std::string& diretorio,
                                   const std::string& venda) {
  const std::string arquivo = diretorio + "/venda.xml";
  std::ofstream(arquivo, std::ios::binary) << venda;
  auto filho = Filho::Inicia({SATQELMO_SONDA, SATQELMO_SO, arquivo});
  if (!filho) return std::nullopt;
  const auto linha = filho->Linha();
  const int status = filho->Termina();
  Memoria m;
  if (!linha || status != 0 ||
      std::sscanf(linha->c_str(), "%ld %ld %ld %ld", &m.antes, &m.consultas,
                  &m.pico, &m.depois) != 4) {
    std::fprintf(stderr, "memory probe failed\n");
    return std::nullopt;
  }
  return m;
}

void Alvo(const char* nome, const char* figura, bool passa, bool* todos) {
  std::printf("  %-62s %-18s %s\n", nome, figura, passa ? "PASS" : "FAIL");
  *todos = *todos && passa;
}

}  // namespace

// The entry points the library takes from zlib, timed on their way; visible,
// where the build hides symbols by default.
#define SATQELMO_BENCH_VISIVEL __attribute__((visibility("default")))
extern "C" {
SATQELMO_BENCH_VISIVEL int deflateInit_(z_streamp z, int nivel,
                                        const char* versao, int tamanho) {
  return ChamaZlib<int(z_streamp, int, const char*, int)>(
      "deflateInit_", z, nivel, versao, tamanho);
}
SATQELMO_BENCH_VISIVEL int deflate(z_streamp z, int descarga) {
  return ChamaZlib<int(z_streamp, int)>("deflate", z, descarga);
}
SATQELMO_BENCH_VISIVEL int deflateEnd(z_streamp z) {
  return ChamaZlib<int(z_streamp)>("deflateEnd", z);
}
SATQELMO_BENCH_VISIVEL int uncompress2(Bytef* destino, uLongf* tamanho,
                                       const Bytef* origem, uLong* consumidos) {
  return ChamaZlib<int(Bytef*, uLongf*, const Bytef*, uLong*)>(
      "uncompress2", destino, tamanho, origem, consumidos);
}
}

int main(int argc, char** argv) {
  int n = 20, nGrande = 9;
  double fuzz = -1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string opcao = argv[i];
    if (opcao == "-n")
      n = std::atoi(argv[i + 1]);
    else if (opcao == "-n-grande")
      nGrande = std::atoi(argv[i + 1]);
    else if (opcao == "--fuzz")
      fuzz = std::atof(argv[i + 1]);
  }

  char modelo[] = "/tmp/satqelmo-bench-XXXXXX";
  if (mkdtemp(modelo) == nullptr) return 1;
  const std::string diretorio = modelo;
  const std::string dev = diretorio + "/dev";
  std::filesystem::create_directory(dev);
  std::filesystem::current_path(diretorio);  // no satqelmo.ini here
  setenv("SATQELMO_DEV_DIR", dev.c_str(), 1);
  unsetenv("SATQELMO_TRACE");

  auto satsim = Filho::Inicia({SATQELMO_SATSIM, "--link", dev + "/COM3"});
  if (!satsim || !satsim->Linha() || !satsim->Linha()) {
    std::fprintf(stderr, "satsim did not start\n");
    return 1;
  }
  auto lib = CarregaBiblioteca(SATQELMO_SO);
  if (!lib) return 1;
  const Exportacoes& e = *lib;
  e.AbreSerialSAT(3, 0, 0, 0, 0);

  // CFe start tags without attributes, so that the library sends the sales
  // as they stand; the large one within the layout's 500 items.
  const std::string pequena = VendaExemplo(1, "");
  const std::string grande = VendaDeTamanho(1 << 20);
  std::vector<Medida> medidas;
  medidas.push_back(
      Mede("ConsultarSAT", n, e, [&](int i) { e.ConsultarSAT(i + 1); }));
  medidas.push_back(Mede("ConsultarStatusOperacional", n, e, [&](int i) {
    e.ConsultarStatusOperacional(i + 1, "12345678");
  }));
  char rotulo[64];
  std::snprintf(rotulo, sizeof rotulo, "EnviarDadosVenda %zu B",
                pequena.size());
  medidas.push_back(Mede(rotulo, n, e, [&](int i) {
    e.EnviarDadosVenda(i + 1, "12345678", pequena.c_str());
  }));
  // The reply stays in the library's buffer until the next call.
  const char* resposta = nullptr;
  std::snprintf(rotulo, sizeof rotulo, "EnviarDadosVenda %zu B", grande.size());
  medidas.push_back(Mede(rotulo, nGrande, e, [&](int i) {
    resposta = e.EnviarDadosVenda(i + 1, "12345678", grande.c_str());
  }));
  const std::string recibo = Recibo(resposta);
  e.CloseSerial();  // the probe and the bare round open the same port
  medidas.push_back(LinhaNua(dev + "/COM3", n));
  const double zlibMs = TempoZlibMs(grande, recibo);
  const auto memoria = MedeMemoria(diretorio, grande);
  satsim->Termina();
  std::filesystem::current_path("/");
  std::filesystem::remove_all(diretorio);

  std::printf("%-30s %4s %10s %8s %12s %12s %7s\n", "exchange", "n",
              "median ms", "/150 ms", "CPU us", "faults/exch", "failed");
  for (const Medida& m : medidas) {
    std::printf("%-30s %4zu %10.1f %8.2f %12.1f %12.1f %7d\n", m.tipo.c_str(),
                m.ms.size(), Mediana(m.ms), Mediana(m.ms) / kReferenciaMs,
                Mediana(m.cpuUs), Media(m.faltas), m.falhas);
  }
  const Medida& consulta = medidas[0];
  const Medida& status = medidas[1];
  const Medida& venda = medidas[3];
  const double cpuPequena =
      std::max(Mediana(consulta.cpuUs), Mediana(status.cpuUs));
  const double cpuVendaMs = Mediana(venda.cpuUs) / 1000;
  // Each sale against zlib's time inside it, so that both figures come from
  // the same run on the same caches and clock.
  std::vector<double> razoes;
  for (std::size_t i = 0; i < venda.cpuUs.size(); ++i)
    if (venda.zlibUs[i] > 0) razoes.push_back(venda.cpuUs[i] / venda.zlibUs[i]);
  const double zlibVendaMs = Mediana(venda.zlibUs) / 1000;
  const double razaoVenda =
      razoes.size() == venda.cpuUs.size() && !razoes.empty() ? Mediana(razoes)
                                                             : 0;
  std::printf(
      "1 MB sale: library CPU %.2f ms, of which zlib %.2f ms (%.2fx, median "
      "of each sale's ratio); zlib alone on the same data, in a loop: "
      "%.2f ms\n",
      cpuVendaMs, zlibVendaMs, razaoVenda, zlibMs);
  if (memoria) {
    std::printf(
        "bare C host: %ld KiB before load; resident +%ld KiB after load "
        "and 20 ConsultarSAT; peak +%ld KiB, resident +%ld KiB after a "
        "1 MB sale\n",
        memoria->antes, memoria->consultas - memoria->antes,
        memoria->pico - memoria->antes, memoria->depois - memoria->antes);
  }
  // What the library itself adds, read against this machine's floor.
  std::printf(
      "small exchange: library CPU %.1f us = the same round without it "
      "%.1f us + %.1f us\n",
      cpuPequena, Mediana(medidas[4].cpuUs),
      cpuPequena - Mediana(medidas[4].cpuUs));
  if (fuzz >= 0) std::printf("exchange fuzz target: %.0f inputs/s\n", fuzz);

  std::printf("targets:\n");
  bool todos = true;
  char figura[64];
  int falhas = 0;
  for (const Medida& m : medidas) falhas += m.falhas;
  std::snprintf(figura, sizeof figura, "%d", falhas);
  Alvo("every exchange ends with code 0", figura, falhas == 0, &todos);
  std::snprintf(figura, sizeof figura, "%.1f ms", Mediana(consulta.ms));
  // The drain takes only what has arrived: the device's own time and one
  // round, with no empty read before the write.
  Alvo("ConsultarSAT median <= 20 ms", figura, Mediana(consulta.ms) <= 20,
       &todos);
  std::snprintf(figura, sizeof figura, "%.1f us (bare %.0f)", cpuPequena,
                Mediana(medidas[4].cpuUs));
  Alvo("CPU per small exchange <= 100 us", figura, cpuPequena <= 100, &todos);
  if (memoria) {
    const long residente = memoria->consultas - memoria->antes;
    const long pico = memoria->pico - memoria->antes;
    std::snprintf(figura, sizeof figura, "%.2f MiB", residente / 1024.0);
    Alvo("resident <= 1 MiB above the host after load + 20 ConsultarSAT",
         figura, residente <= 1024, &todos);
    std::snprintf(figura, sizeof figura, "%.2f MiB", pico / 1024.0);
    Alvo("peak <= 12 MiB above the host after a 1 MB sale", figura,
         pico <= 12 * 1024, &todos);
  } else {
    Alvo("memory above the bare host", "not measured", false, &todos);
  }
  if (razaoVenda > 0)
    std::snprintf(figura, sizeof figura, "%.2fx", razaoVenda);
  else
    std::snprintf(figura, sizeof figura, "zlib not seen");
  Alvo("1 MB sale library CPU <= 1.5 x zlib's own time", figura,
       razaoVenda > 0 && razaoVenda <= 1.5, &todos);
  std::snprintf(figura, sizeof figura, "%.1f", Media(venda.faltas));
  Alvo("no page faults per 1 MB sale once the blocks exist", figura,
       Media(venda.faltas) == 0, &todos);
  if (fuzz >= 0) {
    std::snprintf(figura, sizeof figura, "%.0f/s", fuzz);
    Alvo("exchange fuzz target >= 2,000 inputs/s", figura, fuzz >= 2000,
         &todos);
  }
  return todos ? 0 : 3;
}
