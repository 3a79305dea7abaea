/*
 * Runs satctl as a child process and collects its exit status and output, and keeps the temporary
 * directories that tests work in. Both runners build the arguments and environment with Prepara
 * before forking, so the child only sets up its descriptors and directory and calls execve. One
 * runner sends output through files in the working directory, the other through a pty on which it
 * can also type. If the fork fails, the result keeps its initial saida of -1.
 */
#include "apoio.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace {

// Callback for nftw: a non-zero return stops the walk, so one entry that cannot be removed leaves
// the remaining ones in place.
int Remove(const char* caminho, const struct stat*, int, FTW*) {
  return std::remove(caminho);
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string LeArquivo(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace

DiretorioTeste::DiretorioTeste() {
  const char* tmp = std::getenv("TMPDIR");
  std::string modelo = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") +
                       "/satctl_teste.XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable buffer ending in NUL.
  std::vector<char> nome(modelo.begin(), modelo.end());
  nome.push_back('\0');
  if (mkdtemp(nome.data()) == nullptr)
    throw std::runtime_error("mkdtemp " + modelo);
  caminho_ = nome.data();
}

DiretorioTeste::~DiretorioTeste() {
  // FTW_DEPTH visits the contents before their directory, which must be empty to be removed.
  // FTW_PHYS does not follow symbolic links, so a link goes and its target stays.
  nftw(caminho_.c_str(), Remove, 16, FTW_DEPTH | FTW_PHYS);
}

void DiretorioTeste::Escreve(const std::string& relativo,
                             const std::string& texto) const {
  std::ofstream f(Dentro(relativo), std::ios::binary);
  f << texto;
}

std::string DiretorioTeste::Le(const std::string& relativo) const {
  return LeArquivo(Dentro(relativo));
}

std::vector<std::string> DiretorioTeste::Lista(
    const std::string& relativo) const {
  std::vector<std::string> nomes;
  // A directory that cannot be opened gives an empty list. Names come in readdir's order, which is
  // not sorted.
  DIR* d = opendir((relativo.empty() ? caminho_ : Dentro(relativo)).c_str());
  if (d == nullptr) return nomes;
  while (const dirent* e = readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
      nomes.emplace_back(e->d_name);
  closedir(d);
  return nomes;
}

namespace {

// envp and argv point into the strings of variaveis and args, so those must not change once the
// pointers are taken, and a copy of this struct would still point into the original.
struct Preparado {
  std::vector<std::string> variaveis, args;
  std::vector<char*> envp, argv;
};

// Everything the child needs, made before the fork: after it, only calls
// that are safe in a copy of a threaded process.
void Prepara(const std::vector<std::string>& argumentos,
             const std::vector<std::pair<std::string, std::string>>& ambiente,
             const std::string& tmp, Preparado* p) {
  // The counts are the lengths of the prefixes. An inherited TMPDIR is dropped only when tmp
  // replaces it, so the child never sees both.
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "SATQELMO_", 9) != 0 &&
        (tmp.empty() || std::strncmp(*e, "TMPDIR=", 7) != 0))
      p->variaveis.emplace_back(*e);
  for (const auto& [nome, valor] : ambiente)
    p->variaveis.push_back(nome + "=" + valor);
  if (!tmp.empty()) p->variaveis.push_back("TMPDIR=" + tmp);
  // Pointers are taken after the last insertion: a growing vector moves its strings, and would
  // leave earlier pointers dangling.
  for (std::string& v : p->variaveis) p->envp.push_back(v.data());
  p->envp.push_back(nullptr);
  p->args = {SATCTL_PROGRAMA};
  p->args.insert(p->args.end(), argumentos.begin(), argumentos.end());
  for (std::string& a : p->args) p->argv.push_back(a.data());
  p->argv.push_back(nullptr);
}

// Follows the shell's convention: exit status 3 gives 3, death by SIGKILL (9) gives 137.
int Estado(int estado) {
  return WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
}

}  // namespace

Execucao ExecutaNoTerminal(
    const std::vector<std::string>& argumentos, const std::string& diretorio,
    const std::vector<std::pair<std::string, std::string>>& ambiente,
    const std::string& tmp,
    const std::function<std::string(const std::string&)>& responde) {
  Preparado p;
  Prepara(argumentos, ambiente, tmp, &p);
  int mestre = -1;
  const pid_t pid = forkpty(&mestre, nullptr, nullptr, nullptr);
  if (pid == 0) {
    // 126 means that the child could not be set up, 127 that execve failed. _exit skips the
    // parent's exit handlers and the copied stdio buffers.
    if (chdir(diretorio.c_str()) != 0) _exit(126);
    execve(p.argv[0], p.argv.data(), p.envp.data());
    _exit(127);
  }
  Execucao r;
  if (pid < 0) return r;
  // A generous bound that only keeps a broken run from hanging.
  for (int voltas = 0; voltas < 300; ++voltas) {
    // Each pass waits up to 100 ms, so 300 silent passes take about 30 seconds. Passes that bring
    // output count too.
    struct pollfd f = {mestre, POLLIN, 0};
    if (poll(&f, 1, 100) > 0) {
      char bloco[4096];
      const ssize_t n = read(mestre, bloco, sizeof bloco);
      if (n <= 0) break;  // EIO: the child closed the terminal
      r.out.append(bloco, static_cast<std::size_t>(n));
      const std::string digitado = responde(r.out);
      if (!digitado.empty() &&
          write(mestre, digitado.data(), digitado.size()) < 0)
        break;
    }
  }
  int estado = 0;
  // A result of 0 means that the child is still running. It is killed first, so that the second,
  // blocking wait is sure to end.
  if (waitpid(pid, &estado, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &estado, 0);
  }
  r.saida = Estado(estado);
  close(mestre);
  return r;
}

Execucao ExecutaSatctl(
    const std::vector<std::string>& argumentos, const std::string& diretorio,
    const std::vector<std::pair<std::string, std::string>>& ambiente,
    const std::string& tmp) {
  Preparado p;
  Prepara(argumentos, ambiente, tmp, &p);
  const std::string saida = diretorio + "/.satctl_out";
  const std::string erro = diretorio + "/.satctl_err";
  const pid_t pid = fork();
  if (pid == 0) {
    // The files are opened before chdir, so a relative diretorio is resolved once, from the
    // parent's working directory.
    const int nada = open("/dev/null", O_RDONLY);
    const int out = open(saida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(erro.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (nada < 0 || out < 0 || err < 0 || chdir(diretorio.c_str()) != 0)
      _exit(126);
    dup2(nada, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    execve(p.argv[0], p.argv.data(), p.envp.data());
    _exit(127);
  }
  Execucao r;
  int estado = 0;
  if (pid < 0 || waitpid(pid, &estado, 0) != pid) return r;
  r.saida = Estado(estado);
  r.out = LeArquivo(saida);
  r.err = LeArquivo(erro);
  // Removed once read, so a later listing of the directory shows only what satctl itself left
  // there.
  std::remove(saida.c_str());
  std::remove(erro.c_str());
  return r;
}
