/*
 * Converts text between UTF-8 and UTF-16 with two calls to the system each way, one to learn the
 * size and one to fill a string of that size. The error text for a system code is fetched as wide
 * characters and goes out through the same conversion.
 */
#include "plataforma/win32/largo.h"

namespace satrede {

std::wstring Largo(std::string_view utf8) {
  // The API treats a length of zero as an error, so empty text never reaches it.
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                                    static_cast<int>(utf8.size()), nullptr, 0);
  // With an explicit length the count has no terminator: the two UTF-8 bytes of "é" give n = 1.
  std::wstring s(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                      s.data(), n);
  return s;
}

std::string Utf8(std::wstring_view largo) {
  if (largo.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, largo.data(),
                                    static_cast<int>(largo.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, largo.data(), static_cast<int>(largo.size()),
                      s.data(), n, nullptr, nullptr);
  return s;
}

std::string MensagemDoSistema(DWORD codigo) {
  wchar_t* texto = nullptr;
  // The system allocates the buffer and stores its address in texto, hence the cast and the
  // LocalFree below. No arguments are passed, so inserts such as %1 must be left unexpanded.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, codigo, 0, reinterpret_cast<wchar_t*>(&texto), 0, nullptr);
  std::wstring s = n > 0 ? std::wstring(texto, n) : std::wstring();
  if (texto != nullptr) LocalFree(texto);
  // The system's texts end in a period and a line break; without them "Access is denied." for code
  // 5 becomes "Access is denied (5)".
  while (!s.empty() && (s.back() == L'\n' || s.back() == L'\r' ||
                        s.back() == L' ' || s.back() == L'.'))
    s.pop_back();
  return (s.empty() ? std::string("erro") : Utf8(s)) + " (" +
         std::to_string(codigo) + ")";
}

}  // namespace satrede
