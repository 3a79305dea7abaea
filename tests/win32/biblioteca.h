// satqelmo.dll as a Windows host sees it: loaded with LoadLibraryA, each
// export fetched by its plain name and called as __stdcall, with the host's
// own prototypes.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "campos_resposta.h"

struct Biblioteca {
  HMODULE modulo = nullptr;
  std::int32_t(__stdcall* AbreSerialSAT)(std::int32_t, std::int32_t,
                                         std::int32_t, std::int32_t,
                                         std::int32_t) = nullptr;
  std::int32_t(__stdcall* CloseSerial)() = nullptr;
  char*(__stdcall* CodigoErro)(char*) = nullptr;
  void(__stdcall* ArquivoLog)(const char*) = nullptr;
  char*(__stdcall* ConsultarSAT)(std::int32_t) = nullptr;
  char*(__stdcall* ConsultarStatusOperacional)(std::int32_t,
                                               const char*) = nullptr;
  char*(__stdcall* EnviarDadosVenda)(std::int32_t, const char*,
                                     const char*) = nullptr;
  char*(__stdcall* Base64ToAscii)() = nullptr;
  std::int32_t(__stdcall* GeraNumeroSessao)() = nullptr;
  void(__stdcall* ConfiguraTimeout)(std::int32_t) = nullptr;
  // Port mapping: the blocks returned are the host's, released with
  // GlobalFree.
  char*(__stdcall* GetPortaSAT)(const char*, std::int32_t,
                                const char*) = nullptr;
  char*(__stdcall* GetMapaPortasSAT)(const char*) = nullptr;

  // The administration and test commands.
  char*(__stdcall* AssociarAssinatura)(std::int32_t, const char*, const char*,
                                       const char*) = nullptr;
  char*(__stdcall* AtivarSAT)(std::int32_t, std::int32_t, const char*,
                              const char*, std::int32_t) = nullptr;
  char*(__stdcall* AtualizarSoftwareSAT)(std::int32_t, const char*) = nullptr;
  char*(__stdcall* BloquearSAT)(std::int32_t, const char*) = nullptr;
  char*(__stdcall* CancelarUltimaVenda)(std::int32_t, const char*, const char*,
                                        const char*) = nullptr;
  char*(__stdcall* ComunicarCertificadoICPBRASIL)(std::int32_t, const char*,
                                                  const char*) = nullptr;
  char*(__stdcall* ConfigurarInterfaceDeRede)(std::int32_t, const char*,
                                              const char*) = nullptr;
  char*(__stdcall* ConsultarNumeroSessao)(std::int32_t, const char*,
                                          std::int32_t) = nullptr;
  char*(__stdcall* DesbloquearSAT)(std::int32_t, const char*) = nullptr;
  char*(__stdcall* ExtrairLogs)(std::int32_t, const char*) = nullptr;
  char*(__stdcall* TesteFimAFim)(std::int32_t, const char*,
                                 const char*) = nullptr;
  char*(__stdcall* TrocarCodigoDeAtivacao)(std::int32_t, const char*,
                                           std::int32_t, const char*,
                                           const char*) = nullptr;
  char*(__stdcall* ConsultarUltimaSessaoFiscal)(std::int32_t,
                                                const char*) = nullptr;
};

// Every export name, as hosts spell it.
extern const std::vector<const char*> kNomesExportacoes;

// Which instance a test loads. The DLL pins itself: once loaded it stays
// until the process ends, and a later LoadLibraryA gets the same instance
// and its state. A test of what a fresh load does (no port named yet) loads
// a copy under a name of its own, an instance of its own.
enum class Instancia { compartilhada, propria };

// Loads satqelmo.dll (or a fresh copy of it) and fetches every export; the
// port is closed and the log switched off for the test. False, with the
// reason, when the DLL or one export is missing.
bool AbreDll(Biblioteca& dll, std::string& erro,
             Instancia instancia = Instancia::compartilhada);

// Closes the port and releases the DLL. True when it stays mapped
// afterwards, as a pinned DLL does.
bool FechaDll(Biblioteca& dll);

// The 804-byte error record, as CodigoErro hands it out.
struct RegistroStatus {
  std::int32_t codigo;
  std::string mensagem;  // up to the first zero byte
};
RegistroStatus LeStatus(const Biblioteca& dll);

// Field `n` (from 0) of a reply text, or "" when it has fewer fields.
std::string CampoResposta(const std::string& resposta, std::size_t n);

// Each test starts with the port closed and the log off; a test that needs
// the state of a new process (no port named, the frame sequence at 0) asks
// for an instance of its own.
class TesteDll : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  virtual Instancia InstanciaDaDll() const { return Instancia::compartilhada; }
  Biblioteca dll;
};

// The same, always with an instance of its own.
class TesteDllNova : public TesteDll {
 protected:
  Instancia InstanciaDaDll() const override { return Instancia::propria; }
};
