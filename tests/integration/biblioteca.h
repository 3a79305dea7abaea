// The library as a host sees it: loaded with dlopen, each export fetched by
// its name.
#pragma once

#include <cstdint>
#include <string>

struct Biblioteca {
  int32_t (*AbreSerialSAT)(int32_t, int32_t, int32_t, int32_t, int32_t);
  int32_t (*CloseSerial)();
  char* (*CodigoErro)(char*);
  void (*ArquivoLog)(const char*);
  char* (*ConsultarSAT)(int32_t);
  char* (*ConsultarStatusOperacional)(int32_t, const char*);
  char* (*EnviarDadosVenda)(int32_t, const char*, const char*);
  char* (*Base64ToAscii)();
  int32_t (*GeraNumeroSessao)();
  void (*ConfiguraTimeout)(int32_t);
  // Port mapping: the blocks returned are the host's, released with free().
  char* (*GetPortaSAT)(const char*, int32_t, const char*);
  char* (*GetMapaPortasSAT)(const char*);

  // The administration and test commands.
  char* (*AssociarAssinatura)(int32_t, const char*, const char*, const char*);
  char* (*AtivarSAT)(int32_t, int32_t, const char*, const char*, int32_t);
  char* (*AtualizarSoftwareSAT)(int32_t, const char*);
  char* (*BloquearSAT)(int32_t, const char*);
  char* (*CancelarUltimaVenda)(int32_t, const char*, const char*, const char*);
  char* (*ComunicarCertificadoICPBRASIL)(int32_t, const char*, const char*);
  char* (*ConfigurarInterfaceDeRede)(int32_t, const char*, const char*);
  char* (*ConsultarNumeroSessao)(int32_t, const char*, int32_t);
  char* (*DesbloquearSAT)(int32_t, const char*);
  char* (*ExtrairLogs)(int32_t, const char*);
  char* (*TesteFimAFim)(int32_t, const char*, const char*);
  char* (*TrocarCodigoDeAtivacao)(int32_t, const char*, int32_t, const char*,
                                  const char*);
  char* (*ConsultarUltimaSessaoFiscal)(int32_t, const char*);

  void* modulo = nullptr;

  // Loads the library the build made. It stays in the process once loaded,
  // so every test of the process shares one instance: the port is closed and
  // the log switched off for each test. A test that needs the state of a
  // fresh load (no port named yet) asks for a private copy from
  // `diretorio`, an instance of its own. False (with a test failure) when it
  // cannot.
  enum class Instancia { compartilhada, propria };
  bool Carrega(const std::string& diretorio,
               Instancia instancia = Instancia::compartilhada);
  // Fetches the administration and test commands.
  bool BuscaComandos();
  // Closes the port and unloads it, which leaves it in the process.
  void Descarrega();

  // The error record's code and message, through CodigoErro.
  int32_t Codigo();
  std::string Mensagem();
};
