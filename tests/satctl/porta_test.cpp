/*
 * Checks how LePorta sorts the text of a port into automatic search, COM number or device path,
 * and which texts it refuses. No text at all means the automatic search, while an empty text is an
 * error.
 */
#include "porta.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>

namespace satctl {
namespace {

TEST(Porta, NumbersComNamesAndDevices) {
  char atual[PATH_MAX];
  // Needed for "pts/4": a relative name with a slash is completed from the current directory,
  // while a bare name such as "ttyACM0" goes under the device directory.
  ASSERT_NE(getcwd(atual, sizeof atual), nullptr);
  using T = Porta::Tipo;
  const struct {
    std::optional<std::string> texto;
    T tipo;
    int numero;
    std::string caminho;
  } casos[] = {
      {std::nullopt, T::automatica, 0, ""},
      {"3", T::numero, 3, ""},
      {"COM3", T::numero, 3, ""},
      {"COM0", T::numero, 0, ""},
      {"999999", T::numero, 999999, ""},
      {"COM999999", T::numero, 999999, ""},
      {"ttyACM0", T::dispositivo, 0, "/srv/dev/ttyACM0"},
      {"com3", T::dispositivo, 0, "/srv/dev/com3"},
      {"/dev/ttyUSB0", T::dispositivo, 0, "/dev/ttyUSB0"},
      {"pts/4", T::dispositivo, 0, std::string(atual) + "/pts/4"},
  };
  for (const auto& c : casos) {
    Porta p;
    std::string erro;
    ASSERT_TRUE(LePorta(c.texto, "/srv/dev", &p, &erro)) << erro;
    EXPECT_EQ(p.tipo, c.tipo) << c.texto.value_or("(nenhuma)");
    EXPECT_EQ(p.numero, c.numero);
    EXPECT_EQ(p.caminho, c.caminho);
  }
}

// Capital "COM" commits the text to being a number, so "COMx" is refused, not looked up as a
// device; lower-case "com3" above is a device name.
TEST(Porta, NamesThatNameNoPort) {
  // Past COM999999 the library's nine-character name cannot hold it.
  for (const char* texto :
       {"", "1000000", "COM1000000", "COM", "COMx", "COM-1", ".", ".."}) {
    Porta p;
    std::string erro;
    EXPECT_FALSE(LePorta(std::string(texto), "/dev", &p, &erro)) << texto;
    EXPECT_EQ(erro, "porta inválida: " + std::string(texto));
  }
}

}  // namespace
}  // namespace satctl
