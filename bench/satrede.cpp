// ConsultarSAT through satrede against the same call made directly, on the
// same satsim: the median latency of each over N calls, and the throughput
// of 20 clients at once against direct calls in a loop, each over the same
// number of calls (CALLS), counted from the moment every client is
// connected and ready. The throughput is measured twice: against satsim
// answering at once (some 60 us a command, where the server's own work
// per command counts in full) and against a device that takes 2 ms (still
// far quicker than a SAT), where what counts is whether the queue keeps the
// device busy. Then, as figures without targets: the wait of one checkout's
// request behind another checkout's burst (a device taking 50 ms), a plain
// client's median beside 32 clients guessing the administrator's password,
// and satrede's added latency beside a device taking 50 ms. Prints the
// figures, then each target with PASS or FAIL; non-zero when one fails.
//
//   satqelmo_bench_satrede [-n N] [-n-vazao CALLS] [--satsim PROGRAM]
//                          [--satrede PROGRAM]
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

  // POST <function>: the reply's status and body.
  std::pair<int, std::string> Chama(const char* funcao, int caixa = 1,
                                    const std::string& autorizacao = "") {
    http::request<http::string_body> req{http::verb::post,
                                         std::string("/hub/v1/") + funcao, 11};
    req.set(http::field::host, "127.0.0.1");
    req.set(http::field::content_type, "application/x-www-form-urlencoded");
    if (!autorizacao.empty()) req.set(http::field::authorization, autorizacao);
    req.body() = "numero_caixa=" + std::to_string(caixa);
    req.prepare_payload();
    http::write(fluxo, req);
    beast::flat_buffer buffer;
    http::response<http::string_body> r;
    http::read(fluxo, buffer, r);
    return {r.result_int(), r.body()};
  }

  bool ConsultarSAT() {
    const auto [status, corpo] = Chama("consultarsat");
    return status == 200 && corpo.find("|08000|") != std::string::npos;
  }
};

struct Medida {
  std::vector<double> direto, viaRede;  // latencies, ms
  double taxaDireta = 0, taxaRede = 0;  // calls per second
  int porCliente = 0;
  bool certo = true;  // every reply its own 08000
};

// A bench's device and server: satsim on DIR/COM1 (with `falha`, its
// options), and satrede on it with the configuration's `extra` members.
struct Bancada {
  std::string dir;
  std::optional<Processo> satsim, rede;
  unsigned short porta = 0;

  bool SobeSatsim(const std::string& programa,
                  const std::vector<std::string>& falha) {
    char modelo[] = "/tmp/satqelmo-bench-rede.XXXXXX";
    if (mkdtemp(modelo) == nullptr) return false;
    dir = modelo;
    setenv("SATQELMO_DEV_DIR", dir.c_str(), 1);
    std::vector<std::string> opcoes{programa, "--ignora-entrada", "--link",
                                    dir + "/COM1"};
    opcoes.insert(opcoes.end(), falha.begin(), falha.end());
    satsim = Processo::Inicia(opcoes);
    return satsim && satsim->Linha() && satsim->Linha();
  }

  bool SobeSatrede(const std::string& programa, const std::string& extra) {
    {
      // No idle polls to queue behind; the command log goes to a file.
      std::ofstream(dir + "/satrede.json")
          << R"({"intervalo_status_ms": 0, "registro": ")" << dir
          << R"(/comandos.log")" << extra << "}";
    }
    rede = Processo::Inicia({programa, "--config", dir + "/satrede.json",
                             "--porta", "1", "--codigo", "12345678", "--escuta",
                             "127.0.0.1:0", "--estado", dir + "/estado"});
    std::optional<std::string> linha;
    while (rede && (linha = rede->Linha()) &&
           linha->rfind("escutando em ", 0) != 0) {
    }
    if (!rede || !linha) return false;
    porta = static_cast<unsigned short>(
        std::atoi(linha->substr(linha->rfind(':') + 1).c_str()));
    return true;
  }

  ~Bancada() {
    if (rede) rede->Termina();
    if (satsim) satsim->Termina();
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
};

// Threads that each run `corpo` together, released at once.
class Largada {
 public:
  template <class Corpo>
  void Poe(Corpo corpo) {
    fios_.emplace_back([this, corpo] {
      {
        std::unique_lock<std::mutex> l(trava_);
        ++prontos_;
        sinal_.notify_all();
        sinal_.wait(l, [&] { return larga_; });
      }
      corpo();
    });
  }
  // Once every thread is waiting; the moment they go.
  Relogio::time_point Larga() {
    std::unique_lock<std::mutex> l(trava_);
    sinal_.wait(l, [&] { return prontos_ == fios_.size(); });
    larga_ = true;
    sinal_.notify_all();
    return Relogio::now();
  }
  void Espera() {
    for (auto& f : fios_) f.join();
  }

 private:
  std::vector<std::thread> fios_;
  std::mutex trava_;
  std::condition_variable sinal_;
  size_t prontos_ = 0;
  bool larga_ = false;
};

// One satsim (with `falha`, its options), the direct calls, then satrede on
// the same device.
std::optional<Medida> Mede(const std::string& satsimPrograma,
                           const std::string& satredePrograma,
                           const std::vector<std::string>& falha, int n,
                           int chamadas) {
  Bancada b;
  if (!b.SobeSatsim(satsimPrograma, falha)) return std::nullopt;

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

  if (!b.SobeSatrede(satredePrograma, "")) return std::nullopt;
  const unsigned short porta = b.porta;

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
  std::vector<int> erros(kClientes, 0);
  std::vector<std::unique_ptr<Cliente>> clientes;
  for (int k = 0; k < kClientes; ++k)
    clientes.push_back(std::make_unique<Cliente>(porta));
  Largada largada;
  for (int k = 0; k < kClientes; ++k)
    largada.Poe([&, k] {
      for (int i = 0; i < m.porCliente; ++i)
        if (!clientes[k]->ConsultarSAT()) erros[k]++;
    });
  const auto inicioRede = largada.Larga();
  largada.Espera();
  m.taxaRede = totalVazao / (Ms(Relogio::now() - inicioRede) / 1000);
  clientes.clear();
  for (int e : erros) m.certo = m.certo && e == 0;
  return m;
}

// Checkout 2's one request sent while a burst of `rajada` from checkout 1
// waits for a device that takes 50 ms a command: its wait, in ms.
std::optional<double> EsperaAtrasDaRajada(const std::string& satsimPrograma,
                                          const std::string& satredePrograma,
                                          int rajada) {
  Bancada b;
  if (!b.SobeSatsim(satsimPrograma, {"--falha", "atraso", "--atraso", "50"}) ||
      !b.SobeSatrede(satredePrograma, ""))
    return std::nullopt;
  std::vector<std::unique_ptr<Cliente>> clientes;
  for (int k = 0; k <= rajada; ++k)
    clientes.push_back(std::make_unique<Cliente>(b.porta));
  Largada largada;
  for (int k = 0; k < rajada; ++k)
    largada.Poe([&, k] { clientes[k]->Chama("consultarsat", 1); });
  largada.Larga();
  // The burst's requests are queued well before the device is through its
  // first two.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  const auto t = Relogio::now();
  const bool certo = clientes[rajada]->Chama("consultarsat", 2).first == 200;
  const double espera = Ms(Relogio::now() - t);
  largada.Espera();
  if (!certo) return std::nullopt;
  return espera;
}

// Made with satrede --hash-senha (20,000 iterations) from "senha-feita-no-"
// "linux"; the guessers send gerente:chute.
constexpr char kHashSenha[] =
    "pbkdf2-sha256$20000$8348a631bb7f16d9935fd9be984fe7f5$"
    "0dfaf3baafd623dc6f60ffd5f40a063739d1ae3e72913e9112c9aef9c21acc02";

// A plain client's ConsultarSAT median over n calls (satsim answering at
// once) beside `adivinhos` clients guessing the administrator's password.
std::optional<double> MedianaAoLadoDeAdivinhos(
    const std::string& satsimPrograma, const std::string& satredePrograma,
    int adivinhos, int n) {
  Bancada b;
  if (!b.SobeSatsim(satsimPrograma, {}) ||
      !b.SobeSatrede(satredePrograma,
                     std::string(R"(, "admin": {"usuario": "gerente", )") +
                         R"("senha_hash": ")" + kHashSenha + R"("})"))
    return std::nullopt;
  std::vector<std::unique_ptr<Cliente>> clientes;
  for (int k = 0; k <= adivinhos; ++k)
    clientes.push_back(std::make_unique<Cliente>(b.porta));
  std::atomic<bool> para{false};
  Largada largada;
  for (int k = 0; k < adivinhos; ++k)
    largada.Poe([&, k] {
      while (!para)
        clientes[k]->Chama("bloquearsat", 1, "Basic Z2VyZW50ZTpjaHV0ZQ==");
    });
  largada.Larga();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::vector<double> tempos;
  bool certo = true;
  for (int i = 0; i < n; ++i) {
    const auto t = Relogio::now();
    certo = clientes[adivinhos]->ConsultarSAT() && certo;
    tempos.push_back(Ms(Relogio::now() - t));
  }
  para = true;
  largada.Espera();
  if (!certo) return std::nullopt;
  return Mediana(tempos);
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
  // 50 ms a reply, as the attack measured: a burst of 50 from one checkout;
  // 20 calls each way for the latency.
  const auto rajada = EsperaAtrasDaRajada(satsimPrograma, satredePrograma, 50);
  const auto sozinho =
      MedianaAoLadoDeAdivinhos(satsimPrograma, satredePrograma, 0, 200);
  const auto adivinhado =
      MedianaAoLadoDeAdivinhos(satsimPrograma, satredePrograma, 32, 200);
  const auto cinquenta =
      Mede(satsimPrograma, satredePrograma,
           {"--falha", "atraso", "--atraso", "50"}, 20, kClientes);
  if (!ja || !lento || !rajada || !sozinho || !adivinhado || !cinquenta)
    return 1;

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
  std::printf("a burst of 50 from checkout 1, the device taking 50 ms:\n");
  std::printf("  checkout 2's one request waited    %8.2f ms\n", *rajada);
  std::printf("ConsultarSAT median of a plain client (n 200):\n");
  std::printf("  alone                              %8.2f ms\n", *sozinho);
  std::printf("  beside 32 password guessers        %8.2f ms\n", *adivinhado);
  std::printf("satrede's added latency (median through it - direct):\n");
  std::printf("  satsim answering at once           %+8.2f ms\n", mr - md);
  std::printf("  device taking 50 ms                %+8.2f ms  (n 20)\n",
              Mediana(cinquenta->viaRede) - Mediana(cinquenta->direto));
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
