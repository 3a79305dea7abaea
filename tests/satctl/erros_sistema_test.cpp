/*
 * Checks the texts given for system errors, and the capture of standard output together with the
 * search for a port name in what the library printed there.
 */
#include "erros_sistema.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "captura_saida.h"

namespace satctl {
namespace {

TEST(ErrosSistema, TheCommonOnesInPortuguese) {
  EXPECT_EQ(MensagemErroSistema(ENOENT), "arquivo ou diretório não existe");
  EXPECT_EQ(MensagemErroSistema(EISDIR), "é um diretório");
  EXPECT_EQ(MensagemErroSistema(EACCES), "permissão negada");
  EXPECT_EQ(MensagemErroSistema(ENOSPC), "não há espaço no dispositivo");
  // Any other as the C library has it, with its number.
  EXPECT_EQ(MensagemErroSistema(EXDEV), std::string(std::strerror(EXDEV)) +
                                            " (erro " + std::to_string(EXDEV) +
                                            ")");
}

// Later lines replace earlier ones, and unrelated lines are skipped. A line without the serial
// number part names no port, so the last case gives an empty string.
TEST(CapturaSaida, TheLastPortTheLibraryNamed) {
  EXPECT_EQ(UltimaPortaNomeada(""), "");
  EXPECT_EQ(UltimaPortaNomeada("Port: COM3   Serial number: 900004019\n"),
            "COM3");
  EXPECT_EQ(UltimaPortaNomeada("Port: COM11   Serial number: 1\n"
                               "Port: COM12   Serial number: 2\n"
                               "outra linha\n"),
            "COM12");
  EXPECT_EQ(UltimaPortaNomeada("Port: ttyACM0 sem o resto\n"), "");
}

TEST(CapturaSaida, StandardOutputCaughtThenPutBack) {
  CapturaSaida captura;
  std::printf("Port: COM5   Serial number: 1\n");
  // printf may leave the text in stdio's buffer; the flush moves it into the capture before that
  // ends.
  std::fflush(stdout);
  EXPECT_EQ(captura.Termina(), "Port: COM5   Serial number: 1\n");
  // A second call must return the same text again.
  EXPECT_EQ(captura.Termina(), "Port: COM5   Serial number: 1\n");
}

}  // namespace
}  // namespace satctl
