// satqelmo.dll as this process loaded it: its path, and its version and
// description from its version resource.
#include <windows.h>

#include <vector>

#include "plataforma/plataforma.h"

namespace satctl {

namespace {

// Converts in two calls, the first only to measure. `n` counts UTF-16 units without the
// terminator, so none ends up in the result; a failed measure gives an empty text.
std::string Utf8(const wchar_t* largo, int n) {
  const int tamanho =
      WideCharToMultiByte(CP_UTF8, 0, largo, n, nullptr, 0, nullptr, nullptr);
  std::string texto(static_cast<std::size_t>(tamanho > 0 ? tamanho : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, largo, n, texto.data(), tamanho, nullptr,
                      nullptr);
  return texto;
}

// The first language block's FileDescription.
std::string Descricao(std::vector<char>& dados) {
  // The layout of one Translation entry, two consecutive WORDs; the pointer is set into `dados`,
  // which must outlive it.
  struct Traducao {
    WORD idioma, paginaCodigo;
  }* t = nullptr;
  UINT n = 0;
  if (VerQueryValueW(dados.data(), L"\\VarFileInfo\\Translation",
                     reinterpret_cast<void**>(&t), &n) == 0 ||
      n < sizeof *t)
    return "";
  wchar_t chave[64];
  // Both numbers become four hex digits: language 0x0416 and code page 0x04b0 ask for
  // \StringFileInfo\041604b0\FileDescription, 40 characters, well within the buffer.
  wsprintfW(chave, L"\\StringFileInfo\\%04x%04x\\FileDescription", t->idioma,
            t->paginaCodigo);
  wchar_t* texto = nullptr;
  if (VerQueryValueW(dados.data(), chave, reinterpret_cast<void**>(&texto),
                     &n) == 0 ||
      n == 0)
    return "";
  return Utf8(texto, static_cast<int>(lstrlenW(texto)));
}

}  // namespace

std::optional<BibliotecaCarregada> Biblioteca() {
  // Finds the module only if already loaded and takes no reference, so there is nothing to
  // release.
  const HMODULE modulo = GetModuleHandleW(L"satqelmo.dll");
  if (modulo == nullptr) return std::nullopt;
  wchar_t caminho[32768];
  const DWORD n = GetModuleFileNameW(modulo, caminho, 32768);
  // A result equal to the buffer's size means a truncated path.
  if (n == 0 || n >= 32768) return std::nullopt;
  BibliotecaCarregada b;
  b.caminho = Utf8(caminho, static_cast<int>(n));
  DWORD alca = 0;
  const DWORD tamanho = GetFileVersionInfoSizeW(caminho, &alca);
  std::vector<char> dados(tamanho);
  VS_FIXEDFILEINFO* fixo = nullptr;
  UINT bytes = 0;
  // Without a version resource the path alone is returned, the other fields empty.
  if (tamanho == 0 ||
      GetFileVersionInfoW(caminho, 0, tamanho, dados.data()) == 0)
    return b;
  // Each half of the version packs two 16-bit parts: 0x00010002 and 0x00030004 give "1.2.3"; the
  // fourth part is left out.
  if (VerQueryValueW(dados.data(), L"\\", reinterpret_cast<void**>(&fixo),
                     &bytes) != 0 &&
      bytes >= sizeof *fixo)
    b.versao = std::to_string(HIWORD(fixo->dwFileVersionMS)) + "." +
               std::to_string(LOWORD(fixo->dwFileVersionMS)) + "." +
               std::to_string(HIWORD(fixo->dwFileVersionLS));
  b.descricao = Descricao(dados);
  return b;
}

}  // namespace satctl
