/*
 * Checks the progress line from two sides. TextoProgresso is compared as plain text for given
 * times and limits. LinhaProgresso gets the write end of a pipe, and LeTudo collects what it wrote
 * between construction and destruction.
 */
#include "progresso.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace satctl {
namespace {

using std::chrono::milliseconds;

// The bar has 20 cells and rounds down, as do the tenths: 1999 ms of 2 s is 19.99 cells, drawn as
// 19, and 1,9 s. A limit of 0 drops the bar.
TEST(Progresso, ElapsedAgainstTheLimit) {
  const struct {
    long ms;
    int limite;
    std::string texto;
  } casos[] = {
      {0, 2, "aguardando X [                    ] 0,0 s de 2 s"},
      {1000, 2, "aguardando X [##########          ] 1,0 s de 2 s"},
      {1999, 2, "aguardando X [################### ] 1,9 s de 2 s"},
      // Past the limit the bar stays full.
      {2600, 2, "aguardando X [####################] 2,6 s de 2 s"},
      {95000, 1800, "aguardando X [#                   ] 95,0 s de 1800 s"},
      {12345, 0, "aguardando X 12,3 s"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(TextoProgresso("X", milliseconds(c.ms), c.limite), c.texto);
}

std::string LeTudo(int fd) {
  std::string texto;
  char bloco[4096];
  ssize_t n;
  while ((n = read(fd, bloco, sizeof bloco)) > 0)
    texto.append(bloco, static_cast<std::size_t>(n));
  return texto;
}

TEST(Progresso, DrawnFromTheStartAndErasedAtTheEnd) {
  int tubo[2];
  ASSERT_EQ(pipe(tubo), 0);
  { LinhaProgresso linha("ConsultarSAT", 2, tubo[1], true); }
  // With this end still open, LeTudo would wait forever for end of file.
  close(tubo[1]);
  const std::string escrito = LeTudo(tubo[0]);
  close(tubo[0]);
  EXPECT_TRUE(escrito.starts_with("\raguardando ConsultarSAT [")) << escrito;
  EXPECT_TRUE(escrito.ends_with("\x1b[K\r\x1b[K")) << escrito;
}

TEST(Progresso, InactiveWritesNothing) {
  int tubo[2];
  ASSERT_EQ(pipe(tubo), 0);
  { LinhaProgresso linha("ConsultarSAT", 2, tubo[1], false); }
  close(tubo[1]);
  EXPECT_EQ(LeTudo(tubo[0]), "");
  close(tubo[0]);
}

}  // namespace
}  // namespace satctl
