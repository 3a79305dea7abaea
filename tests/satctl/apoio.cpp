#include "apoio.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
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

int Remove(const char* caminho, const struct stat*, int, FTW*) {
  return std::remove(caminho);
}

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
  std::vector<char> nome(modelo.begin(), modelo.end());
  nome.push_back('\0');
  if (mkdtemp(nome.data()) == nullptr)
    throw std::runtime_error("mkdtemp " + modelo);
  caminho_ = nome.data();
}

DiretorioTeste::~DiretorioTeste() {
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
  DIR* d = opendir((relativo.empty() ? caminho_ : Dentro(relativo)).c_str());
  if (d == nullptr) return nomes;
  while (const dirent* e = readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
      nomes.emplace_back(e->d_name);
  closedir(d);
  return nomes;
}

Execucao ExecutaSatctl(
    const std::vector<std::string>& argumentos, const std::string& diretorio,
    const std::vector<std::pair<std::string, std::string>>& ambiente,
    const std::string& tmp) {
  // Everything the child needs is made before the fork: after it, only
  // calls that are safe in a copy of a threaded process.
  std::vector<std::string> variaveis;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "SATQELMO_", 9) != 0 &&
        (tmp.empty() || std::strncmp(*e, "TMPDIR=", 7) != 0))
      variaveis.emplace_back(*e);
  for (const auto& [nome, valor] : ambiente)
    variaveis.push_back(nome + "=" + valor);
  if (!tmp.empty()) variaveis.push_back("TMPDIR=" + tmp);
  std::vector<char*> envp;
  for (std::string& v : variaveis) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {SATCTL_PROGRAMA};
  args.insert(args.end(), argumentos.begin(), argumentos.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  const std::string saida = diretorio + "/.satctl_out";
  const std::string erro = diretorio + "/.satctl_err";
  const pid_t pid = fork();
  if (pid == 0) {
    const int nada = open("/dev/null", O_RDONLY);
    const int out = open(saida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(erro.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (nada < 0 || out < 0 || err < 0 || chdir(diretorio.c_str()) != 0)
      _exit(126);
    dup2(nada, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  Execucao r;
  int estado = 0;
  if (pid < 0 || waitpid(pid, &estado, 0) != pid) return r;
  r.saida = WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
  r.out = LeArquivo(saida);
  r.err = LeArquivo(erro);
  std::remove(saida.c_str());
  std::remove(erro.c_str());
  return r;
}
