// Workers as CreateProcessW of this program's own file with --trabalhador.
// Windows has no socket pair, so the channel is a loopback TCP connection:
// the front end listens on 127.0.0.1, on a port of its own held exclusively,
// and gives the worker the port and a random secret through an anonymous
// pipe that the worker alone inherits (its handle's number is on the
// command line, the secret never is). The first connection that sends the
// secret, checked in constant time, is the worker's; any other is closed.
// Each worker is in a job object that ends it when the front end ends.
#include <winsock2.h>
// After winsock2.h.
#include <shellapi.h>
#include <windows.h>
#include <ws2tcpip.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "plataforma/cripto.h"
#include "plataforma/plataforma.h"
#include "plataforma/win32/largo.h"

namespace satrede {
namespace {

// What the pipe carries: the port, then the secret.
constexpr size_t kSegredo = 32;
struct Convite {
  unsigned char porta[2];
  unsigned char segredo[kSegredo];
};

// How long a starting worker has to connect.
constexpr auto kPrazoConexao = std::chrono::seconds(30);

void IniciaWinsock() {
  static const bool iniciado = [] {
    WSADATA dados;
    return WSAStartup(MAKEWORD(2, 2), &dados) == 0;
  }();
  (void)iniciado;
}

// The job that ends every worker when the front end's last handle to it
// closes, as the front end ends. Null when the system refuses (the worker
// then still ends when its channel closes).
HANDLE Trabalho() {
  static const HANDLE job = [] {
    HANDLE h = CreateJobObjectW(nullptr, nullptr);
    if (h == nullptr) return h;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limites{};
    limites.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(h, JobObjectExtendedLimitInformation, &limites,
                                 sizeof limites)) {
      CloseHandle(h);
      h = nullptr;
    }
    return h;
  }();
  return job;
}

std::wstring ProprioPrograma() {
  std::wstring nome(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, nome.data(),
                                       static_cast<DWORD>(nome.size()));
    if (n < nome.size()) {
      nome.resize(n);
      return nome;
    }
    nome.resize(nome.size() * 2);
  }
}

void SemAtraso(SOCKET s) {
  BOOL sim = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&sim),
             sizeof sim);
}

// The listening socket on 127.0.0.1, its port exclusively this program's.
SOCKET Escuta(unsigned short* porta) {
  SOCKET l = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                        WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (l == INVALID_SOCKET) return l;
  BOOL sim = TRUE;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int n = sizeof a;
  if (setsockopt(l, SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                 reinterpret_cast<const char*>(&sim), sizeof sim) != 0 ||
      bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      listen(l, 4) != 0 ||
      getsockname(l, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
    closesocket(l);
    return INVALID_SOCKET;
  }
  *porta = ntohs(a.sin_port);
  return l;
}

// Exactly n bytes from a blocking socket; false at the end or an error.
bool RecebeTudo(SOCKET s, char* destino, size_t n) {
  while (n > 0) {
    const int r = recv(s, destino, static_cast<int>(n), 0);
    if (r <= 0) return false;
    destino += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

// The worker's connection, among whatever else connects, until the worker
// ends or the time runs out.
SOCKET AceitaTrabalhador(SOCKET l, HANDLE processo, const Convite& convite,
                         std::string* erro) {
  const auto prazo = std::chrono::steady_clock::now() + kPrazoConexao;
  while (std::chrono::steady_clock::now() < prazo) {
    if (WaitForSingleObject(processo, 0) == WAIT_OBJECT_0) {
      *erro = "o processo do SAT terminou ao iniciar";
      return INVALID_SOCKET;
    }
    fd_set prontos;
    FD_ZERO(&prontos);
    FD_SET(l, &prontos);
    timeval espera{0, 100 * 1000};
    if (select(0, &prontos, nullptr, nullptr, &espera) <= 0) continue;
    SOCKET s = accept(l, nullptr, nullptr);
    if (s == INVALID_SOCKET) continue;
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    // A peer gets a few seconds to say the secret.
    DWORD limite = 5000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO,
               reinterpret_cast<const char*>(&limite), sizeof limite);
    char dito[kSegredo];
    const bool dele = RecebeTudo(s, dito, sizeof dito) &&
                      IguaisTempoConstante(dito, convite.segredo, sizeof dito);
    ApagaMemoria(dito, sizeof dito);
    if (dele) {
      limite = 0;
      setsockopt(s, SOL_SOCKET, SO_RCVTIMEO,
                 reinterpret_cast<const char*>(&limite), sizeof limite);
      SemAtraso(s);
      return s;
    }
    closesocket(s);
  }
  *erro = "o processo do SAT n\xc3\xa3o se conectou a tempo";
  return INVALID_SOCKET;
}

// Starts the worker suspended, in the job, inheriting only `leitura`.
bool CriaProcesso(HANDLE leitura, PROCESS_INFORMATION* pi, std::string* erro) {
  std::wstring linha = L"\"" + ProprioPrograma() + L"\" --trabalhador " +
                       std::to_wstring(reinterpret_cast<uintptr_t>(leitura));
  SIZE_T tamanho = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &tamanho);
  std::vector<unsigned char> lista(tamanho);
  auto* atributos =
      reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(lista.data());
  HANDLE herdados[] = {leitura};
  STARTUPINFOEXW inicio{};
  inicio.StartupInfo.cb = sizeof inicio;
  if (!InitializeProcThreadAttributeList(atributos, 1, 0, &tamanho) ||
      !UpdateProcThreadAttribute(atributos, 0,
                                 PROC_THREAD_ATTRIBUTE_HANDLE_LIST, herdados,
                                 sizeof herdados, nullptr, nullptr)) {
    *erro = "atributos do processo: " + MensagemDoSistema(GetLastError());
    return false;
  }
  inicio.lpAttributeList = atributos;
  // A group of its own: the console's Ctrl-C is the front end's to handle.
  const BOOL criado =
      CreateProcessW(nullptr, linha.data(), nullptr, nullptr, TRUE,
                     CREATE_SUSPENDED | CREATE_NEW_PROCESS_GROUP |
                         EXTENDED_STARTUPINFO_PRESENT,
                     nullptr, nullptr, &inicio.StartupInfo, pi);
  const DWORD e = GetLastError();
  DeleteProcThreadAttributeList(atributos);
  if (!criado) {
    *erro = "CreateProcessW: " + MensagemDoSistema(e);
    return false;
  }
  if (Trabalho() != nullptr) AssignProcessToJobObject(Trabalho(), pi->hProcess);
  ResumeThread(pi->hThread);
  CloseHandle(pi->hThread);
  return true;
}

}  // namespace

bool IniciaTrabalhador(boost::asio::io_context& io,
                       boost::asio::generic::stream_protocol::socket* canal,
                       ProcessoTrabalhador* processo, std::string* erro) {
  IniciaWinsock();
  Convite convite;
  unsigned short porta = 0;
  const SOCKET l = Escuta(&porta);
  if (l == INVALID_SOCKET) {
    *erro = "escuta do canal: " + MensagemDoSistema(WSAGetLastError());
    return false;
  }
  convite.porta[0] = static_cast<unsigned char>(porta & 0xff);
  convite.porta[1] = static_cast<unsigned char>(porta >> 8);
  BytesAleatorios(convite.segredo, sizeof convite.segredo);
  SECURITY_ATTRIBUTES herdavel{sizeof herdavel, nullptr, TRUE};
  HANDLE leitura = nullptr, escrita = nullptr;
  PROCESS_INFORMATION pi{};
  if (!CreatePipe(&leitura, &escrita, &herdavel, 0)) {
    *erro = "CreatePipe: " + MensagemDoSistema(GetLastError());
    closesocket(l);
    return false;
  }
  SetHandleInformation(escrita, HANDLE_FLAG_INHERIT, 0);
  const bool criado = CriaProcesso(leitura, &pi, erro);
  CloseHandle(leitura);
  DWORD escritos = 0;
  if (criado) WriteFile(escrita, &convite, sizeof convite, &escritos, nullptr);
  CloseHandle(escrita);
  if (!criado) {
    closesocket(l);
    ApagaMemoria(&convite, sizeof convite);
    return false;
  }
  const SOCKET s = AceitaTrabalhador(l, pi.hProcess, convite, erro);
  closesocket(l);
  ApagaMemoria(&convite, sizeof convite);
  boost::system::error_code ec;
  if (s != INVALID_SOCKET) {
    *canal = boost::asio::generic::stream_protocol::socket(io);
    canal->assign(boost::asio::generic::stream_protocol(AF_INET, IPPROTO_TCP),
                  s, ec);
    if (ec) {
      *erro = ec.message();
      closesocket(s);
    }
  }
  if (s == INVALID_SOCKET || ec) {
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hProcess);
    return false;
  }
  processo->id = reinterpret_cast<std::intptr_t>(pi.hProcess);
  return true;
}

void EsperaTrabalhador(ProcessoTrabalhador* processo) {
  if (processo->id != -1) {
    const HANDLE h = reinterpret_cast<HANDLE>(processo->id);
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
  }
  processo->id = -1;
}

CanalTrabalhador CanalDoTrabalhador() {
  int n = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &n);
  HANDLE pipe = nullptr;
  if (args != nullptr && n >= 3)
    pipe = reinterpret_cast<HANDLE>(
        static_cast<uintptr_t>(std::wcstoull(args[2], nullptr, 10)));
  if (args != nullptr) LocalFree(args);
  Convite convite;
  DWORD lidos = 0, total = 0;
  while (pipe != nullptr && total < sizeof convite &&
         ReadFile(pipe, reinterpret_cast<char*>(&convite) + total,
                  static_cast<DWORD>(sizeof convite - total), &lidos,
                  nullptr) &&
         lidos > 0)
    total += lidos;
  if (pipe != nullptr) CloseHandle(pipe);
  if (total != sizeof convite) return -1;
  IniciaWinsock();
  const SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                              WSA_FLAG_NO_HANDLE_INHERIT);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(
      static_cast<unsigned short>(convite.porta[0] | convite.porta[1] << 8));
  const bool certo =
      s != INVALID_SOCKET &&
      connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      EscreveCanalBloqueando(static_cast<CanalTrabalhador>(s),
                             reinterpret_cast<const char*>(convite.segredo),
                             sizeof convite.segredo);
  ApagaMemoria(&convite, sizeof convite);
  if (!certo) {
    if (s != INVALID_SOCKET) closesocket(s);
    return -1;
  }
  SemAtraso(s);
  return static_cast<CanalTrabalhador>(s);
}

long LeCanalDisponivel(CanalTrabalhador canal, char* destino, size_t n) {
  const int r = recv(static_cast<SOCKET>(canal), destino,
                     static_cast<int>(std::min<size_t>(n, 1u << 30)), 0);
  return r < 0 ? -1 : r;
}

bool EscreveCanalBloqueando(CanalTrabalhador canal, const char* origem,
                            size_t n) {
  while (n > 0) {
    const int feitos = send(static_cast<SOCKET>(canal), origem,
                            static_cast<int>(std::min<size_t>(n, 1u << 30)), 0);
    if (feitos <= 0) return false;
    origem += feitos;
    n -= static_cast<size_t>(feitos);
  }
  return true;
}

void ArgumentosUtf8(int* argc, char*** argv) {
  // What satrede writes is UTF-8: so the console shows it.
  SetConsoleOutputCP(CP_UTF8);
  static std::vector<std::string> textos;
  static std::vector<char*> ponteiros;
  int n = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &n);
  if (args == nullptr) return;
  textos.clear();
  for (int i = 0; i < n; ++i) textos.push_back(Utf8(args[i]));
  LocalFree(args);
  ponteiros.clear();
  for (auto& t : textos) ponteiros.push_back(t.data());
  ponteiros.push_back(nullptr);
  *argc = n;
  *argv = ponteiros.data();
}

}  // namespace satrede
