/*
 * Loads the library with dlopen and fills the struct's function pointers by name. Carrega picks
 * the shared file or a private copy, resets the port and log, then fetches the exports, with
 * BuscaComandos as its last step. A missing name is a test failure and ends the chain of lookups
 * there. Descarrega undoes the load.
 */
#include "biblioteca.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

// F is deduced from the member passed in, so the untyped address from dlsym takes the signature
// declared in the struct, which must match the export.
template <typename F>
bool Busca(void* modulo, F& destino, const char* nome) {
  destino = reinterpret_cast<F>(dlsym(modulo, nome));
  if (destino == nullptr) ADD_FAILURE() << "export missing: " << nome;
  return destino != nullptr;
}

}  // namespace

bool Biblioteca::Carrega(const std::string& diretorio, Instancia instancia) {
  std::string caminho = SATQELMO_SO;
  // dlopen gives back the object already loaded when asked for the same file, so only a copy,
  // being another file, brings fresh globals.
  if (instancia == Instancia::propria) {
    caminho = diretorio + "/libsatqelmo.so";
    std::error_code erro;
    std::filesystem::copy_file(
        SATQELMO_SO, caminho, std::filesystem::copy_options::overwrite_existing,
        erro);
    if (erro) {
      ADD_FAILURE() << "cannot copy " << SATQELMO_SO << ": " << erro.message();
      return false;
    }
  }
  // RTLD_NOW makes unresolved symbols fail here and not at a later call.
  modulo = dlopen(caminho.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (modulo == nullptr) {
    ADD_FAILURE() << dlerror();
    return false;
  }
  // These two are fetched ahead of the rest because the reset below calls them.
  if (!Busca(modulo, CloseSerial, "CloseSerial") ||
      !Busca(modulo, ArquivoLog, "ArquivoLog"))
    return false;
  // What an earlier test of this process left.
  CloseSerial();
  ArquivoLog("");
  return Busca(modulo, AbreSerialSAT, "AbreSerialSAT") &&
         Busca(modulo, CloseSerial, "CloseSerial") &&
         Busca(modulo, CodigoErro, "CodigoErro") &&
         Busca(modulo, ArquivoLog, "ArquivoLog") &&
         Busca(modulo, ConsultarSAT, "ConsultarSAT") &&
         Busca(modulo, ConsultarStatusOperacional,
               "ConsultarStatusOperacional") &&
         Busca(modulo, EnviarDadosVenda, "EnviarDadosVenda") &&
         Busca(modulo, Base64ToAscii, "Base64ToAscii") &&
         Busca(modulo, GeraNumeroSessao, "GeraNumeroSessao") &&
         Busca(modulo, GetPortaSAT, "GetPortaSAT") &&
         Busca(modulo, GetMapaPortasSAT, "GetMapaPortasSAT") &&
         Busca(modulo, ConfiguraTimeout, "ConfiguraTimeout") && BuscaComandos();
}

bool Biblioteca::BuscaComandos() {
  return Busca(modulo, AssociarAssinatura, "AssociarAssinatura") &&
         Busca(modulo, AtivarSAT, "AtivarSAT") &&
         Busca(modulo, AtualizarSoftwareSAT, "AtualizarSoftwareSAT") &&
         Busca(modulo, BloquearSAT, "BloquearSAT") &&
         Busca(modulo, CancelarUltimaVenda, "CancelarUltimaVenda") &&
         Busca(modulo, ComunicarCertificadoICPBRASIL,
               "ComunicarCertificadoICPBRASIL") &&
         Busca(modulo, ConfigurarInterfaceDeRede,
               "ConfigurarInterfaceDeRede") &&
         Busca(modulo, ConsultarNumeroSessao, "ConsultarNumeroSessao") &&
         Busca(modulo, DesbloquearSAT, "DesbloquearSAT") &&
         Busca(modulo, ExtrairLogs, "ExtrairLogs") &&
         Busca(modulo, TesteFimAFim, "TesteFimAFim") &&
         Busca(modulo, TrocarCodigoDeAtivacao, "TrocarCodigoDeAtivacao") &&
         Busca(modulo, ConsultarUltimaSessaoFiscal,
               "ConsultarUltimaSessaoFiscal");
}

void Biblioteca::Descarrega() {
  // Allows a second call: a test may unload by hand before TearDown does so again.
  if (modulo == nullptr) return;
  CloseSerial();
  ArquivoLog("");
  dlclose(modulo);
  modulo = nullptr;
}

int32_t Biblioteca::Codigo() {
  char registro[804];
  CodigoErro(registro);
  int32_t codigo;
  // The record begins with the code in four bytes and the message follows at offset 4; memcpy
  // reads it whatever the array's alignment.
  std::memcpy(&codigo, registro, 4);
  return codigo;
}

std::string Biblioteca::Mensagem() {
  char registro[804];
  CodigoErro(registro);
  return std::string(registro + 4);
}
