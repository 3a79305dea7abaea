// Files by their UTF-8 names through the wide-character API. The state file
// is written beside, flushed to the disk, and moved over the old one with
// the move itself written through; it and the state directory carry a DACL
// that lets only the current user in, and inherit nothing from above.
#include <windows.h>
// After windows.h.
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <thread>
#include <utility>

#include "plataforma/plataforma.h"
#include "plataforma/win32/largo.h"

namespace satrede {
namespace {

struct Descritor {
  PSECURITY_DESCRIPTOR sd = nullptr;
  ~Descritor() {
    if (sd != nullptr) LocalFree(sd);
  }
};

// "D:P(A;;FA;;;<the user's SID>)": full access to the current user alone,
// nothing inherited from above; for the directory, inherited by what is
// made in it later (the configuration kept there, say). Null (the default
// security) when it cannot be made.
const SECURITY_ATTRIBUTES* SoDoDono(bool diretorio) {
  struct Atributos {
    Descritor d;
    SECURITY_ATTRIBUTES a{sizeof a, nullptr, FALSE};
  };
  static Atributos arquivo, pasta;
  static const bool feito = [] {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
      return false;
    DWORD n = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &n);
    std::unique_ptr<unsigned char[]> usuario(new unsigned char[n]);
    wchar_t* sid = nullptr;
    const bool certo =
        GetTokenInformation(token, TokenUser, usuario.get(), n, &n) &&
        ConvertSidToStringSidW(
            reinterpret_cast<TOKEN_USER*>(usuario.get())->User.Sid, &sid);
    CloseHandle(token);
    if (!certo) return false;
    const std::wstring dono(sid);
    LocalFree(sid);
    for (auto [atributos, heranca] :
         {std::pair{&arquivo, L""}, std::pair{&pasta, L"OICI"}}) {
      const std::wstring sddl =
          L"D:P(A;" + std::wstring(heranca) + L";FA;;;" + dono + L")";
      if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
              sddl.c_str(), SDDL_REVISION_1, &atributos->d.sd, nullptr))
        return false;
      atributos->a.lpSecurityDescriptor = atributos->d.sd;
    }
    return true;
  }();
  if (!feito) return nullptr;
  return diretorio ? &pasta.a : &arquivo.a;
}

// What the process's token says, read once: its user, and the owner it
// gives what it makes (an elevated administrator's is the Administrators
// group, not the user).
struct Token {
  std::unique_ptr<unsigned char[]> usuario, dono;
};

const Token* TokenAtual() {
  static Token t;
  static const bool lido = [] {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
      return false;
    auto le = [token](TOKEN_INFORMATION_CLASS classe,
                      std::unique_ptr<unsigned char[]>* destino) {
      DWORD n = 0;
      GetTokenInformation(token, classe, nullptr, 0, &n);
      destino->reset(new unsigned char[n]);
      return GetTokenInformation(token, classe, destino->get(), n, &n) != 0;
    };
    const bool certo = le(TokenUser, &t.usuario) && le(TokenOwner, &t.dono);
    CloseHandle(token);
    return certo;
  }();
  return lido ? &t : nullptr;
}

PSID UsuarioDoToken(const Token& t) {
  return reinterpret_cast<TOKEN_USER*>(t.usuario.get())->User.Sid;
}

PSID DonoDoToken(const Token& t) {
  return reinterpret_cast<TOKEN_OWNER*>(t.dono.get())->Owner;
}

// Whether no entry of the DACL lets anyone but the user, the token's
// owner, the system or the administrators write in the directory (a
// missing DACL lets everyone).
bool SoODonoEscreve(PACL dacl, PSID usuario, PSID dono) {
  if (dacl == nullptr) return false;
  constexpr DWORD kEscrita = FILE_WRITE_DATA | FILE_APPEND_DATA |
                             FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                             FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                             WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) return false;
    const auto* cabecalho = static_cast<ACE_HEADER*>(ace);
    if (cabecalho->AceType != ACCESS_ALLOWED_ACE_TYPE ||
        (cabecalho->AceFlags & INHERIT_ONLY_ACE) != 0)
      continue;
    const auto* permite = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    PSID sid = const_cast<DWORD*>(&permite->SidStart);
    if ((permite->Mask & kEscrita) == 0 || EqualSid(sid, usuario) ||
        EqualSid(sid, dono) || IsWellKnownSid(sid, WinLocalSystemSid) ||
        IsWellKnownSid(sid, WinBuiltinAdministratorsSid))
      continue;
    return false;
  }
  return true;
}

std::string Falha(const std::string& caminho) {
  return caminho + ": " + MensagemDoSistema(GetLastError());
}

}  // namespace

std::string LinhaDaEntrada() {
  const HANDLE entrada = GetStdHandle(STD_INPUT_HANDLE);
  DWORD modo = 0;
  std::string linha;
  if (GetConsoleMode(entrada, &modo)) {
    // Typed at a console: its wide characters, whatever its code page.
    std::wstring largo;
    wchar_t c;
    DWORD lidos = 0;
    while (ReadConsoleW(entrada, &c, 1, &lidos, nullptr) && lidos == 1 &&
           c != L'\n')
      largo += c;
    linha = Utf8(largo);
  } else {
    // Piped or redirected: UTF-8 bytes, as on Linux.
    std::getline(std::cin, linha);
  }
  if (!linha.empty() && linha.back() == '\r') linha.pop_back();
  return linha;
}

bool LeArquivoInteiro(const std::string& caminho, std::string* texto,
                      bool* ausente, std::string* erro) {
  const HANDLE h =
      CreateFileW(Largo(caminho).c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    *ausente = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
    *erro = Falha(caminho);
    return false;
  }
  *ausente = false;
  texto->clear();
  char bloco[64 * 1024];
  DWORD lidos = 0;
  bool certo = true;
  while ((certo = ReadFile(h, bloco, sizeof bloco, &lidos, nullptr)) &&
         lidos > 0)
    texto->append(bloco, lidos);
  if (!certo) *erro = Falha(caminho);
  CloseHandle(h);
  return certo;
}

std::FILE* AbreParaAcrescentar(const std::string& caminho) {
  return _wfopen(Largo(caminho).c_str(), L"a");
}

bool SubstituiArquivo(const std::string& caminho, std::string_view texto,
                      std::string* erro) {
  // Unique to this write, and new: CREATE_NEW refuses a name already
  // there, a link included.
  static std::atomic<unsigned long> escritas{0};
  const std::wstring destino = Largo(caminho),
                     temporario = destino + Largo(kSufixoTemporario) +
                                  std::to_wstring(GetCurrentProcessId()) +
                                  L"-" + std::to_wstring(++escritas);
  const HANDLE h =
      CreateFileW(temporario.c_str(), GENERIC_WRITE, 0,
                  const_cast<SECURITY_ATTRIBUTES*>(SoDoDono(false)), CREATE_NEW,
                  FILE_ATTRIBUTE_NORMAL, nullptr);
  bool certo = h != INVALID_HANDLE_VALUE;
  size_t feito = 0;
  while (certo && feito < texto.size()) {
    DWORD n = 0;
    const DWORD parte =
        static_cast<DWORD>(std::min<size_t>(texto.size() - feito, 1u << 30));
    certo = WriteFile(h, texto.data() + feito, parte, &n, nullptr) && n > 0;
    feito += n;
  }
  certo = certo && FlushFileBuffers(h);
  DWORD e = certo ? ERROR_SUCCESS : GetLastError();
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  if (certo &&
      !MoveFileExW(temporario.c_str(), destino.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    certo = false;
    e = GetLastError();
  }
  if (!certo) {
    if (h != INVALID_HANDLE_VALUE) DeleteFileW(temporario.c_str());
    *erro = caminho + ": " + MensagemDoSistema(e);
    return false;
  }
  return true;
}

bool RemoveArquivo(const std::string& caminho) {
  return DeleteFileW(Largo(caminho).c_str()) ||
         GetLastError() == ERROR_FILE_NOT_FOUND;
}

void RemoveTemporarios(const std::string& diretorio,
                       const std::string& prefixo) {
  const std::wstring pasta = Largo(diretorio) + L"\\";
  WIN32_FIND_DATAW achado;
  const HANDLE busca = FindFirstFileW(
      (pasta + Largo(prefixo) + L"*" + Largo(kSufixoTemporario) + L"*").c_str(),
      &achado);
  if (busca == INVALID_HANDLE_VALUE) return;
  do {
    DeleteFileW((pasta + achado.cFileName).c_str());
  } while (FindNextFileW(busca, &achado));
  FindClose(busca);
}

bool TravaParaSempre(const std::string& caminho, int esperaMs,
                     const std::function<void(const std::string&)>& aguarda,
                     std::string* erro) {
  // Not inherited: a worker never holds its front end's lock.
  const HANDLE h =
      CreateFileW(Largo(caminho).c_str(), GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  const_cast<SECURITY_ATTRIBUTES*>(SoDoDono(false)),
                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    *erro = Falha(caminho);
    return false;
  }
  auto dono = [&] {
    char texto[64] = {};
    DWORD n = 0;
    OVERLAPPED inicio{};
    ReadFile(h, texto, sizeof texto - 1, &n, &inicio);
    std::string d(texto, n);
    while (!d.empty() && (d.back() == '\n' || d.back() == '\r')) d.pop_back();
    return d.empty() ? std::string("desconhecido") : d;
  };
  // The lock covers a byte far past the holder's name, which others read.
  OVERLAPPED regiao{};
  regiao.OffsetHigh = 0x40000000;
  const auto fim =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(esperaMs);
  bool avisou = false;
  while (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                     1, 0, &regiao)) {
    const DWORD e = GetLastError();
    if (e != ERROR_LOCK_VIOLATION && e != ERROR_IO_PENDING) {
      *erro = caminho + ": " + MensagemDoSistema(e);
      CloseHandle(h);
      return false;
    }
    if (std::chrono::steady_clock::now() >= fim) {
      *erro = caminho + " em uso pelo processo " + dono();
      CloseHandle(h);
      return false;
    }
    if (!avisou) aguarda(dono());
    avisou = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Held until the process ends; the file names its holder.
  const std::string eu = std::to_string(GetCurrentProcessId()) + "\r\n";
  DWORD n = 0;
  OVERLAPPED inicio{};
  SetFilePointer(h, 0, nullptr, FILE_BEGIN);
  SetEndOfFile(h);
  WriteFile(h, eu.data(), static_cast<DWORD>(eu.size()), &n, &inicio);
  return true;
}

bool PreparaDiretorioEstado(const std::string& caminho, std::string* erro) {
  // Its parents (the default's %PROGRAMDATA%\satqelmo) with the default
  // security; the directory itself its owner's alone.
  const std::wstring largo = Largo(caminho);
  for (size_t i = largo.find_first_of(L"\\/", 3); i != std::wstring::npos;
       i = largo.find_first_of(L"\\/", i + 1))
    CreateDirectoryW(largo.substr(0, i).c_str(), nullptr);
  CreateDirectoryW(largo.c_str(),
                   const_cast<SECURITY_ATTRIBUTES*>(SoDoDono(true)));
  // Trusted only as satrede makes it: owned by this user, and no one else
  // (the system and the administrators aside) allowed to write in it.
  PSID dono = nullptr;
  PACL dacl = nullptr;
  Descritor d;
  const DWORD e = GetNamedSecurityInfoW(
      largo.c_str(), SE_FILE_OBJECT,
      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &dono, nullptr,
      &dacl, nullptr, &d.sd);
  if (e != ERROR_SUCCESS) {
    *erro = caminho + ": " + MensagemDoSistema(e);
    return false;
  }
  const Token* t = TokenAtual();
  if (t == nullptr || dono == nullptr ||
      !(EqualSid(dono, UsuarioDoToken(*t)) ||
        EqualSid(dono, DonoDoToken(*t)))) {
    *erro = caminho +
            ": o diret\xc3\xb3rio do estado pertence a outro usu\xc3\xa1rio";
    return false;
  }
  if (!SoODonoEscreve(dacl, UsuarioDoToken(*t), DonoDoToken(*t))) {
    *erro = caminho +
            ": outros usu\xc3\xa1rios podem escrever no diret\xc3\xb3rio do "
            "estado: apague-o (satrede o refaz s\xc3\xb3 seu) ou tire deles "
            "a escrita";
    return false;
  }
  return true;
}

std::string DiretorioEstadoPadrao() {
  wchar_t base[MAX_PATH];
  const DWORD n = GetEnvironmentVariableW(L"PROGRAMDATA", base, MAX_PATH);
  const std::wstring raiz =
      n > 0 && n < MAX_PATH ? std::wstring(base, n) : L"C:\\ProgramData";
  return Utf8(raiz) + "\\satqelmo\\satrede";
}

}  // namespace satrede
