// The code-page conversion through MultiByteToWideChar, the pages named as
// iconv names them. A single-byte page goes through a table of its 256
// bytes, made once, in which a byte the page leaves undefined becomes
// U+FFFD as iconv has it: Windows maps such a byte of its own pages to the
// C1 control of the same value or to a private-use letter.
#include <array>
#include <cctype>
#include <map>
#include <optional>

#include "plataforma/plataforma.h"
#include "plataforma/win32/largo.h"

namespace satrede {
namespace {

constexpr char kSubstituto[] = "\xef\xbf\xbd";  // U+FFFD

std::optional<UINT> Numero(const std::string& nome) {
  std::string n;
  for (char c : nome)
    if (c != '_' && c != '-')
      n += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto digitos = [&](std::string_view prefixo) -> std::optional<UINT> {
    if (n.size() <= prefixo.size() || n.compare(0, prefixo.size(), prefixo))
      return std::nullopt;
    const std::string resto = n.substr(prefixo.size());
    if (resto.size() > 5 ||
        resto.find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
    return static_cast<UINT>(std::stoul(resto));
  };
  if (n == "UTF8") return CP_UTF8;
  if (n == "ASCII" || n == "USASCII") return 20127;
  if (n == "LATIN1") return 28591;
  if (auto i = digitos("ISO8859")) return *i >= 1 && *i <= 16 ? 28590 + *i : 0;
  for (std::string_view p : {"WINDOWS", "CP", "IBM", "MS"})
    if (auto i = digitos(p)) return i;
  return std::nullopt;
}

bool Iso8859(UINT pagina) { return pagina >= 28591 && pagina <= 28606; }

// Each byte of a single-byte page in UTF-8.
using Tabela = std::array<std::string, 256>;

Tabela FazTabela(UINT pagina) {
  Tabela t;
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    wchar_t w = 0;
    const bool definido =
        MultiByteToWideChar(pagina, MB_ERR_INVALID_CHARS, &c, 1, &w, 1) == 1 &&
        !(b >= 0x80 && b <= 0x9f && w == static_cast<wchar_t>(b) &&
          !Iso8859(pagina)) &&
        !(w >= 0xE000 && w <= 0xF8FF);
    t[static_cast<size_t>(b)] =
        definido ? Utf8(std::wstring_view(&w, 1)) : std::string(kSubstituto);
  }
  return t;
}

}  // namespace

bool PaginaConhecida(const std::string& pagina) {
  const auto n = Numero(pagina);
  return n && (*n == CP_UTF8 || IsValidCodePage(*n));
}

std::string ParaUtf8(std::string_view texto, const std::string& pagina) {
  const auto n = Numero(pagina);
  if (!n || texto.empty()) return std::string(texto);
  CPINFO info{};
  if (*n != CP_UTF8 && GetCPInfo(*n, &info) && info.MaxCharSize == 1) {
    static thread_local std::map<UINT, Tabela> tabelas;
    auto it = tabelas.find(*n);
    if (it == tabelas.end()) it = tabelas.emplace(*n, FazTabela(*n)).first;
    std::string saida;
    saida.reserve(texto.size() + texto.size() / 4 + 16);
    for (unsigned char b : texto) saida += it->second[b];
    return saida;
  }
  // UTF-8 and the multi-byte pages: an invalid sequence becomes U+FFFD.
  const int largura = MultiByteToWideChar(
      *n, 0, texto.data(), static_cast<int>(texto.size()), nullptr, 0);
  std::wstring largo(static_cast<size_t>(largura), L'\0');
  MultiByteToWideChar(*n, 0, texto.data(), static_cast<int>(texto.size()),
                      largo.data(), largura);
  return Utf8(largo);
}

}  // namespace satrede
