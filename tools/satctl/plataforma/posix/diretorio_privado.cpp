/*
 * Keeps a private temporary directory and removes what it holds, at destruction or on a
 * terminating signal. Each created or announced path goes into a fixed global table, and both the
 * destructor and the signal handler walk that table backwards. Cria makes the directory, installs
 * the handlers and registers the directory as the first entry; the other methods add to it. Table
 * and saved handlers belong to the process, not to the object, so two instances must not be alive
 * at once.
 */
#include "diretorio_privado.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "erros_sistema.h"

namespace satctl {

namespace {

// What the signal handler removes: fixed storage, filled before an entry is
// counted, so that the handler only reads complete entries.
struct Entrada {
  char caminho[1024];
  bool diretorio;
};
std::array<Entrada, 48> g_entradas;
volatile sig_atomic_t g_numero = 0;

constexpr std::array kSinais = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
std::array<struct sigaction, kSinais.size()> g_anteriores;

// Goes from the last entry to the first, since rmdir takes only an empty directory: with the root,
// dev and dev/COM1 registered in that order, dev/COM1 goes first, then dev, then the root. It also
// runs inside the signal handler, so it must keep to async-signal-safe calls such as unlink and
// rmdir.
void RemoveRegistrados() {
  for (sig_atomic_t i = g_numero; i > 0; --i) {
    const Entrada& e = g_entradas[i - 1];
    if (e.diretorio)
      rmdir(e.caminho);
    else
      unlink(e.caminho);
  }
  g_numero = 0;
}

void AoSinal(int sinal) {
  RemoveRegistrados();
  // The default action is put back before the raise; the signal is blocked while its handler runs,
  // so it ends the process once this returns.
  signal(sinal, SIG_DFL);
  raise(sinal);
}

void InstalaSinais() {
  struct sigaction acao {};
  acao.sa_handler = AoSinal;
  sigemptyset(&acao.sa_mask);
  for (std::size_t i = 0; i < kSinais.size(); ++i)
    sigaction(kSinais[i], &acao, &g_anteriores[i]);
}

void RestauraSinais() {
  for (std::size_t i = 0; i < kSinais.size(); ++i)
    sigaction(kSinais[i], &g_anteriores[i], nullptr);
}

std::string Erro(const std::string& o_que) {
  return o_que + ": " + MensagemErroSistema(errno);
}

}  // namespace

std::unique_ptr<DiretorioPrivado> DiretorioPrivado::Cria(std::string* erro) {
  const char* tmp = std::getenv("TMPDIR");
  std::string modelo =
      std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") +
      "/satctl.XXXXXX";
  // mkdtemp writes the final name over the X's, hence a writable copy with its terminator.
  std::vector<char> nome(modelo.begin(), modelo.end());
  nome.push_back('\0');
  if (mkdtemp(nome.data()) == nullptr) {
    *erro = Erro("mkdtemp " + modelo);
    return nullptr;
  }
  std::unique_ptr<DiretorioPrivado> d(new DiretorioPrivado(nome.data()));
  InstalaSinais();
  if (!d->RegistraCaminho(d->caminho_, true, erro)) {
    rmdir(nome.data());
    RestauraSinais();
    // An empty path tells the destructor that the cleanup is already done.
    d->caminho_.clear();
    return nullptr;
  }
  return d;
}

DiretorioPrivado::DiretorioPrivado(std::string caminho)
    : caminho_(std::move(caminho)) {}

DiretorioPrivado::~DiretorioPrivado() {
  if (caminho_.empty()) return;
  RemoveRegistrados();
  RestauraSinais();
}

std::string DiretorioPrivado::Dentro(const std::string& relativo) const {
  return caminho_ + "/" + relativo;
}

bool DiretorioPrivado::RegistraCaminho(const std::string& caminho,
                                       bool diretorio, std::string* erro) {
  const sig_atomic_t n = g_numero;
  // The size must stay below 1024 to leave room for the terminator: 1023 bytes fit.
  if (static_cast<std::size_t>(n) >= g_entradas.size() ||
      caminho.size() >= sizeof g_entradas[0].caminho) {
    *erro = "caminho longo demais: " + caminho;
    return false;
  }
  std::memcpy(g_entradas[n].caminho, caminho.c_str(), caminho.size() + 1);
  g_entradas[n].diretorio = diretorio;
  g_numero = n + 1;
  return true;
}

bool DiretorioPrivado::CriaDiretorio(const std::string& relativo,
                                     std::string* erro) {
  const std::string c = Dentro(relativo);
  if (mkdir(c.c_str(), 0700) != 0) {
    *erro = Erro("mkdir " + c);
    return false;
  }
  // A directory that cannot be registered is removed at once, as the cleanup would not know of it.
  if (RegistraCaminho(c, true, erro)) return true;
  rmdir(c.c_str());
  return false;
}

bool DiretorioPrivado::CriaArquivo(const std::string& relativo,
                                   const std::string& texto,
                                   std::string* erro) {
  const std::string c = Dentro(relativo);
  // O_EXCL refuses a path that already exists, links included.
  const int fd = open(c.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    *erro = Erro("open " + c);
    return false;
  }
  bool escrito = write(fd, texto.data(), texto.size()) ==
                 static_cast<ssize_t>(texto.size());
  escrito = close(fd) == 0 && escrito;
  if (escrito && RegistraCaminho(c, false, erro)) return true;
  if (!escrito) *erro = Erro("write " + c);
  unlink(c.c_str());
  return false;
}

bool DiretorioPrivado::CriaLink(const std::string& alvo,
                                const std::string& relativo,
                                std::string* erro) {
  const std::string c = Dentro(relativo);
  if (symlink(alvo.c_str(), c.c_str()) != 0) {
    *erro = Erro("symlink " + c);
    return false;
  }
  if (RegistraCaminho(c, false, erro)) return true;
  unlink(c.c_str());
  return false;
}

// Announces a file or link that other code will create; if it never appears, the unlink merely
// fails.
bool DiretorioPrivado::Registra(const std::string& relativo,
                                std::string* erro) {
  return RegistraCaminho(Dentro(relativo), false, erro);
}

}  // namespace satctl
