/*
 * Loads the DLL under test and fills a Biblioteca with its entry points, which the fixture opens
 * before each test and closes after it. The pointers may be called only once AbreDll has returned
 * true. Tests sharing an instance also share its port and log state, so both opening and closing
 * reset them.
 */
#include "biblioteca.h"

#include <cstring>

// The lookups below spell the names themselves and do not read this list, so a new export has to
// be added in both places.
const std::vector<const char*> kNomesExportacoes = {
    "AbreSerialSAT",
    "CloseSerial",
    "CodigoErro",
    "ArquivoLog",
    "ConsultarSAT",
    "ConsultarStatusOperacional",
    "EnviarDadosVenda",
    "Base64ToAscii",
    "GeraNumeroSessao",
    "ConfiguraTimeout",
    // The administration and test commands.
    "AssociarAssinatura",
    "AtivarSAT",
    "AtualizarSoftwareSAT",
    "BloquearSAT",
    "CancelarUltimaVenda",
    "ComunicarCertificadoICPBRASIL",
    "ConfigurarInterfaceDeRede",
    "ConsultarNumeroSessao",
    "DesbloquearSAT",
    "ExtrairLogs",
    "TesteFimAFim",
    "TrocarCodigoDeAtivacao",
    "ConsultarUltimaSessaoFiscal",
    // Port mapping.
    "GetPortaSAT",
    "GetMapaPortasSAT",
};

namespace {

// F is deduced from the member being filled, so the signature comes from Biblioteca alone.
// GetProcAddress checks only the name; a wrong prototype there would surface at the call, not
// here.
template <typename F>
bool Busca(HMODULE modulo, const char* nome, F& funcao, std::string& erro) {
  FARPROC endereco = GetProcAddress(modulo, nome);
  if (endereco == nullptr) {
    erro = std::string("export ausente: ") + nome;
    return false;
  }
  funcao = reinterpret_cast<F>(reinterpret_cast<void*>(endereco));
  return true;
}

bool BuscaComandos(Biblioteca& dll, std::string& erro) {
  HMODULE m = dll.modulo;
  // The chain stops at the first missing export, which is the one `erro` names.
  return Busca(m, "AssociarAssinatura", dll.AssociarAssinatura, erro) &&
         Busca(m, "AtivarSAT", dll.AtivarSAT, erro) &&
         Busca(m, "AtualizarSoftwareSAT", dll.AtualizarSoftwareSAT, erro) &&
         Busca(m, "BloquearSAT", dll.BloquearSAT, erro) &&
         Busca(m, "CancelarUltimaVenda", dll.CancelarUltimaVenda, erro) &&
         Busca(m, "ComunicarCertificadoICPBRASIL",
               dll.ComunicarCertificadoICPBRASIL, erro) &&
         Busca(m, "ConfigurarInterfaceDeRede", dll.ConfigurarInterfaceDeRede,
               erro) &&
         Busca(m, "ConsultarNumeroSessao", dll.ConsultarNumeroSessao, erro) &&
         Busca(m, "DesbloquearSAT", dll.DesbloquearSAT, erro) &&
         Busca(m, "ExtrairLogs", dll.ExtrairLogs, erro) &&
         Busca(m, "TesteFimAFim", dll.TesteFimAFim, erro) &&
         Busca(m, "TrocarCodigoDeAtivacao", dll.TrocarCodigoDeAtivacao, erro) &&
         Busca(m, "ConsultarUltimaSessaoFiscal",
               dll.ConsultarUltimaSessaoFiscal, erro);
}

// A copy of satqelmo.dll under a name no earlier load used, beside it; "" on
// failure.
std::string CopiaNova(std::string& erro) {
  // Counter and process id together keep names apart: process 1234 makes
  // satqelmo-copia-1234-1.dll, then satqelmo-copia-1234-2.dll. Loading a repeated name would
  // return the instance already mapped, with its old state.
  static int copias = 0;
  char original[MAX_PATH];
  if (SearchPathA(nullptr, "satqelmo.dll", nullptr, MAX_PATH, original,
                  nullptr) == 0) {
    erro = "satqelmo.dll nao encontrada";
    return "";
  }
  std::string pasta = original;
  // Keeps the trailing separator, so C:\t\satqelmo.dll leaves C:\t\. Without a separator, npos + 1
  // wraps to 0 and the folder is empty.
  pasta.resize(pasta.find_last_of("\\/") + 1);
  const std::string copia = pasta + "satqelmo-copia-" +
                            std::to_string(GetCurrentProcessId()) + "-" +
                            std::to_string(++copias) + ".dll";
  // FALSE lets the copy replace a file left by an earlier process that had the same id.
  if (!CopyFileA(original, copia.c_str(), FALSE)) {
    erro = "CopyFileA falhou: " + std::to_string(GetLastError());
    return "";
  }
  return copia;
}

}  // namespace

bool AbreDll(Biblioteca& dll, std::string& erro, Instancia instancia) {
  // Cleared first, so a failed open leaves no pointers from an earlier load.
  dll = Biblioteca{};
  std::string nome = "satqelmo.dll";
  if (instancia == Instancia::propria) {
    nome = CopiaNova(erro);
    if (nome.empty()) return false;
  }
  dll.modulo = LoadLibraryA(nome.c_str());
  if (dll.modulo == nullptr) {
    erro =
        "LoadLibraryA(" + nome + ") falhou: " + std::to_string(GetLastError());
    return false;
  }
  HMODULE m = dll.modulo;
  const bool achou = Busca(m, "AbreSerialSAT", dll.AbreSerialSAT, erro) &&
                     Busca(m, "CloseSerial", dll.CloseSerial, erro) &&
                     Busca(m, "CodigoErro", dll.CodigoErro, erro) &&
                     Busca(m, "ArquivoLog", dll.ArquivoLog, erro) &&
                     Busca(m, "ConsultarSAT", dll.ConsultarSAT, erro) &&
                     Busca(m, "ConsultarStatusOperacional",
                           dll.ConsultarStatusOperacional, erro) &&
                     Busca(m, "EnviarDadosVenda", dll.EnviarDadosVenda, erro) &&
                     Busca(m, "Base64ToAscii", dll.Base64ToAscii, erro) &&
                     Busca(m, "GeraNumeroSessao", dll.GeraNumeroSessao, erro) &&
                     Busca(m, "GetPortaSAT", dll.GetPortaSAT, erro) &&
                     Busca(m, "GetMapaPortasSAT", dll.GetMapaPortasSAT, erro) &&
                     Busca(m, "ConfiguraTimeout", dll.ConfiguraTimeout, erro) &&
                     BuscaComandos(dll, erro);
  if (!achou) return false;
  // What an earlier test of this process left.
  dll.CloseSerial();
  dll.ArquivoLog("");
  return true;
}

bool FechaDll(Biblioteca& dll) {
  // Nothing was loaded, so a failed open does not also fail the close in TearDown.
  if (dll.modulo == nullptr) return true;
  dll.CloseSerial();
  dll.ArquivoLog("");
  const HMODULE modulo = dll.modulo;
  FreeLibrary(modulo);
  dll = Biblioteca{};
  // Pinned: still there, at the same address.
  HMODULE depois = nullptr;
  // The handle is the module's base address, so it can be looked up as an address even after
  // FreeLibrary. The unchanged-refcount flag keeps this check from adding a reference of its own.
  return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(modulo), &depois) &&
         depois == modulo;
}

RegistroStatus LeStatus(const Biblioteca& dll) {
  // Four bytes of code, then 800 of text. memcpy avoids reading an integer from a char buffer that
  // may be unaligned, and strnlen stops at 800 when the text fills its area with no zero byte.
  char registro[804];
  dll.CodigoErro(registro);
  RegistroStatus status;
  std::memcpy(&status.codigo, registro, 4);
  status.mensagem.assign(registro + 4, strnlen(registro + 4, 800));
  return status;
}

std::string CampoResposta(const std::string& resposta, std::size_t n) {
  std::vector<std::string> campos = CamposResposta(resposta);
  return n < campos.size() ? campos[n] : "";
}

// The virtual InstanciaDaDll picks the shared DLL or a new copy. The fatal assertion keeps the
// test body from running with null pointers.
void TesteDll::SetUp() {
  std::string erro;
  ASSERT_TRUE(AbreDll(dll, erro, InstanciaDaDll())) << erro;
}

// Runs even when SetUp failed.
void TesteDll::TearDown() { EXPECT_TRUE(FechaDll(dll)); }
