/*
 * Checks that a private directory disappears with its contents, both when its object is destroyed
 * and when a signal ends the process. The second case needs a child process, which sends its path
 * through a pipe before raising the signal on itself.
 */
#include "diretorio_privado.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "arvore_simulada.h"

namespace satctl {
namespace {

// lstat looks at the entry itself, so a link whose target is gone still counts as existing.
bool Existe(const std::string& caminho) {
  struct stat s;
  return lstat(caminho.c_str(), &s) == 0;
}

TEST(DiretorioPrivado, EverythingMadeInsideIsRemoved) {
  std::string erro, caminho;
  {
    const auto d = DiretorioPrivado::Cria(&erro);
    ASSERT_NE(d, nullptr) << erro;
    // Copied out because the object is destroyed at the end of this block.
    caminho = d->Caminho();
    struct stat s;
    ASSERT_EQ(stat(caminho.c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0700u);
    ASSERT_TRUE(d->CriaDiretorio("dev", &erro)) << erro;
    ASSERT_TRUE(d->CriaLink("/dev/null", "dev/COM1", &erro)) << erro;
    ASSERT_TRUE(CriaArvoreSat(*d, "sys", "COM1", "900004019", &erro)) << erro;
    // An entry made by someone else, and one registered but never made.
    ASSERT_TRUE(d->Registra("dev/COM2", &erro));
    ASSERT_EQ(symlink("/dev/null", d->Dentro("dev/COM2").c_str()), 0);
    ASSERT_TRUE(d->Registra("dev/COM3", &erro));
    // Creating a name that is already there must fail.
    EXPECT_FALSE(d->CriaDiretorio("dev", &erro));
  }
  EXPECT_FALSE(Existe(caminho));
}

TEST(DiretorioPrivado, RemovedWhenTheProcessIsInterrupted) {
  for (int sinal : {SIGINT, SIGTERM}) {
    int tubo[2];
    ASSERT_EQ(pipe(tubo), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      std::string erro;
      auto d = DiretorioPrivado::Cria(&erro);
      if (d == nullptr || !d->CriaDiretorio("dev", &erro) ||
          !d->CriaLink("/dev/null", "dev/COM1", &erro))
        _exit(1);
      const std::string caminho = d->Caminho() + "\n";
      if (write(tubo[1], caminho.data(), caminho.size()) < 0) _exit(1);
      // The signal must end the child; status 2 is reached only if it does not.
      raise(sinal);
      _exit(2);
    }
    // With its own write end open, the parent would wait forever on a child that died before
    // writing.
    close(tubo[1]);
    std::string caminho;
    char c;
    while (read(tubo[0], &c, 1) == 1 && c != '\n') caminho += c;
    close(tubo[0]);
    int estado = 0;
    ASSERT_EQ(waitpid(pid, &estado, 0), pid);
    ASSERT_FALSE(caminho.empty());
    // The process must still die by the signal itself, so that its parent sees an interruption and
    // not a normal exit.
    EXPECT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == sinal);
    EXPECT_FALSE(Existe(caminho)) << caminho;
  }
}

}  // namespace
}  // namespace satctl
