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

  void* modulo = nullptr;

  // Loads a private copy of the library the build made, from `diretorio`, so
  // that each test starts from the state of a fresh load whatever ran before
  // it in this process. False (with a test failure) when it cannot.
  bool Carrega(const std::string& diretorio);
  // Unloads it: the library's unload steps run.
  void Descarrega();

  // The error record's code and message, through CodigoErro.
  int32_t Codigo();
  std::string Mensagem();
};
