// The DLL as a host's loader sees it: every export under its plain name, each
// taking its own arguments off the stack (__stdcall).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ambiente.h"
#include "biblioteca.h"
#include "pilha.h"

namespace {

using Exportacoes = TesteDll;

TEST_F(Exportacoes, SoPeloNomeSimples) {
  for (const char* nome : kNomesExportacoes) {
    SCOPED_TRACE(nome);
    // A missing name fails only its own check, so one run reports every absent export, each with
    // its name from the trace.
    EXPECT_NE(GetProcAddress(dll.modulo, nome), nullptr);
  }
  // No decorated alias is left beside the plain names.
  EXPECT_EQ(GetProcAddress(dll.modulo, "ConsultarSAT@4"), nullptr);
  // In 32-bit __stdcall decoration the number after the @ counts argument bytes: 4 for one int
  // here, 20 for the five of AbreSerialSAT.
  EXPECT_EQ(GetProcAddress(dll.modulo, "_ConsultarSAT@4"), nullptr);
  EXPECT_EQ(GetProcAddress(dll.modulo, "AbreSerialSAT@20"), nullptr);
}

// One export call as raw stack slots: each argument fills one 32-bit slot, in the order of the
// prototype, and pointers go in through Endereco.
struct Chamada {
  const char* nome;
  std::vector<std::uint32_t> argumentos;
};

// Holds a whole address only in a 32-bit build; on x64 the cast would drop the upper half.
std::uint32_t Endereco(const void* p) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

TEST_F(Exportacoes, CadaUmaRetiraSeusArgumentosDaPilha) {
  static const char kCodigo[] = "12345678";
  static const char kVenda[] =
      "<CFe><infCFe versaoDadosEnt=\"0.07\"></infCFe></CFe>";
  static const char kNomeLog[] = "";
  static const char kErrado[] = "codigo-errado";
  static const char kTexto[] = "x";
  // CodigoErro fills 804 bytes, a 4-byte code and an 800-byte message, so a smaller array would be
  // overrun.
  char registro[804];
  const std::uint32_t porta = static_cast<std::uint32_t>(PortaSat());
  // The command exports run for real, against the SAT on the named port.
  const std::vector<Chamada> chamadas = {
      {"AbreSerialSAT", {porta, 11, 22, 33, 44}},
      {"ConsultarSAT", {1}},
      {"ConsultarStatusOperacional", {2, Endereco(kCodigo)}},
      {"EnviarDadosVenda", {3, Endereco(kCodigo), Endereco(kVenda)}},
      {"CodigoErro", {Endereco(registro)}},
      {"ArquivoLog", {Endereco(kNomeLog)}},
      {"Base64ToAscii", {}},
      {"GeraNumeroSessao", {}},
      {"ConfiguraTimeout", {5000}},
      // With a wrong activation code, so that the device's state stays.
      {"AssociarAssinatura",
       {4, Endereco(kErrado), Endereco(kTexto), Endereco(kTexto)}},
      {"AtivarSAT", {5, 1, Endereco(kErrado), Endereco(kTexto), 35}},
      {"AtualizarSoftwareSAT", {6, Endereco(kErrado)}},
      {"BloquearSAT", {7, Endereco(kErrado)}},
      {"CancelarUltimaVenda",
       {8, Endereco(kErrado), Endereco(kTexto), Endereco(kTexto)}},
      {"ComunicarCertificadoICPBRASIL",
       {9, Endereco(kErrado), Endereco(kTexto)}},
      {"ConfigurarInterfaceDeRede", {10, Endereco(kErrado), Endereco(kTexto)}},
      {"ConsultarNumeroSessao", {11, Endereco(kErrado), 3}},
      {"DesbloquearSAT", {12, Endereco(kErrado)}},
      {"ExtrairLogs", {13, Endereco(kErrado)}},
      {"TesteFimAFim", {14, Endereco(kErrado), Endereco(kTexto)}},
      {"TrocarCodigoDeAtivacao",
       {15, Endereco(kErrado), 1, Endereco(kTexto), Endereco(kTexto)}},
      {"ConsultarUltimaSessaoFiscal", {16, Endereco(kErrado)}},
      {"CloseSerial", {}},
  };
  // The table runs in order: AbreSerialSAT has to come first, because it names the port that the
  // later commands use, and CloseSerial ends the run.
  for (const Chamada& c : chamadas) {
    SCOPED_TRACE(c.nome);
    FARPROC f = GetProcAddress(dll.modulo, c.nome);
    // Stops the test here, since the next step would call through a null pointer.
    ASSERT_NE(f, nullptr);
    const std::optional<std::uint32_t> retirados =
        BytesRetiradosDaPilha(reinterpret_cast<void*>(f), c.argumentos);
    // An empty result ends the whole test as skipped at the first entry, not just this call.
    if (!retirados)
      GTEST_SKIP() << "x64 has one calling convention: the caller restores "
                      "the stack";
    // Five arguments must give 20 bytes and one must give 4. A __cdecl export with arguments would
    // remove 0 and fail; exports without arguments expect 0 under either convention.
    EXPECT_EQ(*retirados, 4 * c.argumentos.size());
  }
}

}  // namespace
