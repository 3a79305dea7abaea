// The trace of an exchange on the debugger-output channel. OutputDebugStringA
// raises DBG_PRINTEXCEPTION_C for a debugger to see; a vectored handler sees
// it first, so the test reads the trace as a debugger would.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ambiente.h"
#include "biblioteca.h"

namespace {

std::vector<std::string>* Textos = nullptr;

LONG CALLBACK Captura(EXCEPTION_POINTERS* excecao) {
  const EXCEPTION_RECORD* r = excecao->ExceptionRecord;
  if (r->ExceptionCode == DBG_PRINTEXCEPTION_C && r->NumberParameters >= 2 &&
      Textos != nullptr) {
    // Parameters: the length with the terminator, then the text.
    const char* texto =
        reinterpret_cast<const char*>(r->ExceptionInformation[1]);
    std::size_t n = r->ExceptionInformation[0];
    Textos->emplace_back(texto, n > 0 ? n - 1 : 0);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

using Rastro = TesteDll;

TEST_F(Rastro, UmaTrocaNoCanalDoDepurador) {
  dll.AbreSerialSAT(PortaSat(), 0, 0, 0, 0);
  std::vector<std::string> textos;
  Textos = &textos;
  void* captura = AddVectoredExceptionHandler(1, Captura);
  ASSERT_NE(captura, nullptr);
  const std::string resposta = dll.ConsultarSAT(1);
  RemoveVectoredExceptionHandler(captura);
  Textos = nullptr;

  ASSERT_EQ(CampoResposta(resposta, 1), "08000") << resposta;
  // The CTS and DSR lines may show between the request and the reply, as
  // the port reports them.
  std::vector<std::string> linhas;
  for (const std::string& t : textos)
    if (t != "CTS_ON\r\n" && t != "DSR_ON\r\n") linhas.push_back(t);
  // Each line in one call, whole.
  const std::vector<std::string> esperadas = {"req -> 000001|ConsultarSAT\n",
                                              "ret <- " + resposta + "\n",
                                              std::string(79, '-') + "\n"};
  EXPECT_EQ(linhas, esperadas);
}

}  // namespace
