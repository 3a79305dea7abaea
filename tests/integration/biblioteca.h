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

  // Loads a private copy of the library the build made, from `diretorio`, so
  // that each test starts from the state of a fresh load whatever ran before
  // it in this process. False (with a test failure) when it cannot.
  bool Carrega(const std::string& diretorio);
  // Fetches the administration and test commands.
  bool BuscaComandos();
  // Unloads it: the library's unload steps run.
  void Descarrega();

  // The error record's code and message, through CodigoErro.
  int32_t Codigo();
  std::string Mensagem();
};
