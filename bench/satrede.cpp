// ConsultarSAT through satrede against the same call made directly, on the
// same satsim: the median latency of each over N calls, and the throughput
// of 20 clients at once against direct calls in a loop, each over the same
// number of calls (CALLS), counted from the moment every client is
// connected and ready. The throughput is measured twice: against satsim
// answering at once (some 60 us a command, where the server's own work
// per command counts in full) and against a device that takes 2 ms (still
// far quicker than a SAT), where what counts is whether the queue keeps the
// device busy. Prints the figures, then each target with PASS or FAIL;
// non-zero when one fails.
//
//   satqelmo_bench_satrede [-n N] [-n-vazao CALLS] [--satsim PROGRAM]
//                          [--satrede PROGRAM]
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "satqelmo.h"

extern char** environ;

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
using tcp = boost::asio::ip::tcp;
using Relogio = std::chrono::steady_clock;

constexpr int kClientes = 20;

struct Processo {
  pid_t pid = -1;
  int saida = -1;

  static std::optional<Processo> Inicia(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&acoes, out[0]);
    std::vector<char*> argv;
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    Processo p;
    const int r =
        posix_spawn(&p.pid, argv[0], &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    close(out[1]);
    p.saida = out[0];
    if (r != 0) {
      std::fprintf(stderr, "%s: %s\n", args[0].c_str(), std::strerror(r));
      return std::nullopt;
    }
    return p;
  }

  std::optional<std::string> Linha() const {
    std::string linha;
    char c;
    while (read(saida, &c, 1) == 1) {
      if (c == '\n') return linha;
      linha += c;
    }
    return std::nullopt;
  }

  void Termina() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (saida >= 0) close(saida);
    pid = saida = -1;
  }
};

double Mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double Ms(Relogio::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// One client on one keep-alive connection.
struct Cliente {
  boost::asio::io_context io;
  beast::tcp_stream fluxo{io};

  explicit Cliente(unsigned short porta) {
    fluxo.connect(
        tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), porta));
    fluxo.socket().set_option(tcp::no_delay(true));
  }

  bool ConsultarSAT() {
    http::request<http::string_body> req{http::verb::post,
                                         "/hub/v1/consultarsat", 11};
    req.set(http::field::host, "127.0.0.1");
    req.set(http::field::content_type, "application/x-www-form-urlencoded");
    req.body() = "numero_caixa=1";
    req.prepare_payload();
    http::write(fluxo, req);
    beast::flat_buffer buffer;
    http::response<http::string_body> r;
    http::read(fluxo, buffer, r);
    return r.result() == http::status::ok &&
           r.body().find("|08000|") != std::string::npos;
  }
};

struct Medida {
  std::vector<double> direto, viaRede;  // latencies, ms
  double taxaDireta = 0, taxaRede = 0;  // calls per second
  int porCliente = 0;
  bool certo = true;  // every reply its own 08000
};

// One satsim (with `falha`, its options), the direct calls, then satrede on
// the same device.
std::optional<Medida> Mede(const std::string& satsimPrograma,
                           const std::string& satredePrograma,
                           const std::vector<std::string>& falha, int n,
                           int chamadas) {
  char modelo[] = "/tmp/satqelmo-bench-rede.XXXXXX";
  if (mkdtemp(modelo) == nullptr) return std::nullopt;
  const std::string dir = modelo;
  setenv("SATQELMO_DEV_DIR", dir.c_str(), 1);
  std::vector<std::string> opcoes{satsimPrograma, "--ignora-entrada", "--link",
                                  dir + "/COM1"};
  opcoes.insert(opcoes.end(), falha.begin(), falha.end());
  auto satsim = Processo::Inicia(opcoes);
  if (!satsim || !satsim->Linha() || !satsim->Linha()) return std::nullopt;

  // Direct calls: latency, then a loop's rate.
  Medida m;
  AbreSerialSAT(1, 0, 0, 0, 0);
  ConsultarSAT(1);
  int sessao = 2;
  for (int i = 0; i < n; ++i) {
    const auto t = Relogio::now();
    m.certo =
        m.certo && std::strstr(ConsultarSAT(sessao++), "|08000|") != nullptr;
    m.direto.push_back(Ms(Relogio::now() - t));
  }
  m.porCliente = chamadas / kClientes;
  const int totalVazao = kClientes * m.porCliente;
  const auto inicioDireto = Relogio::now();
  for (int i = 0; i < totalVazao; ++i)
    m.certo =
        m.certo && std::strstr(ConsultarSAT(sessao++), "|08000|") != nullptr;
  m.taxaDireta = totalVazao / (Ms(Relogio::now() - inicioDireto) / 1000);
  CloseSerial();

  {
    // No idle polls to queue behind; the command log goes to a file.
    std::ofstream(dir + "/satrede.json")
        << R"({"intervalo_status_ms": 0, "registro": ")" << dir
        << R"(/comandos.log"})";
  }
  auto rede =
      Processo::Inicia({satredePrograma, "--config", dir + "/satrede.json",
                        "--porta", "1", "--codigo", "12345678", "--escuta",
                        "127.0.0.1:0", "--estado", dir + "/estado"});
  std::optional<std::string> linha;
  while (rede && (linha = rede->Linha()) &&
         linha->rfind("escutando em ", 0) != 0) {
  }
  if (!rede || !linha) {
    satsim->Termina();
    return std::nullopt;
  }
  const auto porta = static_cast<unsigned short>(
      std::atoi(linha->substr(linha->rfind(':') + 1).c_str()));

  {
    Cliente c(porta);
    c.ConsultarSAT();
    for (int i = 0; i < n; ++i) {
      const auto t = Relogio::now();
      m.certo = c.ConsultarSAT() && m.certo;
      m.viaRede.push_back(Ms(Relogio::now() - t));
    }
  }
  // 20 clients at once, each on its own connection, each thread started
  // and waiting before the clock starts.
  std::vector<std::thread> fios;
  std::vector<int> erros(kClientes, 0);
  std::vector<std::unique_ptr<Cliente>> clientes;
  for (int k = 0; k < kClientes; ++k)
    clientes.push_back(std::make_unique<Cliente>(porta));
  std::mutex trava;
  std::condition_variable sinal;
  int prontos = 0;
  bool larga = false;
  for (int k = 0; k < kClientes; ++k)
    fios.emplace_back([&, k] {
      {
        std::unique_lock<std::mutex> l(trava);
        ++prontos;
        sinal.notify_all();
        sinal.wait(l, [&] { return larga; });
      }
      for (int i = 0; i < m.porCliente; ++i)
        if (!clientes[k]->ConsultarSAT()) erros[k]++;
    });
  Relogio::time_point inicioRede;
  {
    std::unique_lock<std::mutex> l(trava);
    sinal.wait(l, [&] { return prontos == kClientes; });
    inicioRede = Relogio::now();
    larga = true;
  }
  sinal.notify_all();
  for (auto& f : fios) f.join();
  m.taxaRede = totalVazao / (Ms(Relogio::now() - inicioRede) / 1000);
  clientes.clear();
  rede->Termina();
  satsim->Termina();
  std::filesystem::remove_all(dir);
  for (int e : erros) m.certo = m.certo && e == 0;
  return m;
}

void Alvo(const char* nome, const std::string& figura, bool passa,
          bool* todos) {
  std::printf("  %-62s %-18s %s\n", nome, figura.c_str(),
              passa ? "PASS" : "FAIL");
  *todos = *todos && passa;
}

}  // namespace

int main(int argc, char** argv) {
  int n = 30;
  // Enough calls that a rate is not a few milliseconds' noise.
  int chamadas = 2000;
  std::string satsimPrograma = SATQELMO_SATSIM,
              satredePrograma = SATQELMO_SATREDE;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "-n") == 0)
      n = std::max(5, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "-n-vazao") == 0)
      chamadas = std::max(kClientes, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--satsim") == 0)
      satsimPrograma = argv[++i];
    else if (std::strcmp(argv[i], "--satrede") == 0)
      satredePrograma = argv[++i];

  const auto ja = Mede(satsimPrograma, satredePrograma, {}, n, chamadas);
  // 2 ms a reply: 400 calls take about 0.8 s each way.
  const auto lento = Mede(satsimPrograma, satredePrograma,
                          {"--falha", "atraso", "--atraso", "2"}, 0, 400);
  if (!ja || !lento) return 1;

  const double md = Mediana(ja->direto), mr = Mediana(ja->viaRede);
  std::printf("ConsultarSAT direct, median          %8.2f ms  (n %d)\n", md, n);
  std::printf("ConsultarSAT through satrede, median %8.2f ms  (n %d)\n", mr, n);
  for (const auto& [m, nome] : {std::pair{&*ja, "satsim answering at once"},
                                std::pair{&*lento, "device taking 2 ms"}}) {
    std::printf("%s:\n", nome);
    std::printf("  direct calls in a loop             %8.2f /s  (%d calls)\n",
                m->taxaDireta, kClientes * m->porCliente);
    std::printf("  %d clients through satrede         %8.2f /s  (%d each)\n",
                kClientes, m->taxaRede, m->porCliente);
  }
  std::printf("\ntargets\n");
  bool todos = true;
  char figura[64];
  std::snprintf(figura, sizeof figura, "+%.2f ms", mr - md);
  Alvo("ConsultarSAT through satrede within 3 ms of the direct call", figura,
       mr - md <= 3.0, &todos);
  std::snprintf(figura, sizeof figura, "%.1f %%",
                100 * ja->taxaRede / ja->taxaDireta);
  Alvo("20 clients' throughput at least 90 % of direct calls", figura,
       ja->taxaRede >= 0.9 * ja->taxaDireta, &todos);
  std::snprintf(figura, sizeof figura, "%.1f %%",
                100 * lento->taxaRede / lento->taxaDireta);
  Alvo("the same, the device taking 2 ms a command", figura,
       lento->taxaRede >= 0.9 * lento->taxaDireta, &todos);
  const bool certo = ja->certo && lento->certo;
  Alvo("every reply through satrede its own 08000", certo ? "yes" : "no", certo,
       &todos);
  return todos ? 0 : 1;
}
