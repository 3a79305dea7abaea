// The code-page conversion through iconv.
#include <iconv.h>

#include <cerrno>
#include <map>

#include "plataforma/plataforma.h"

namespace satrede {

bool PaginaConhecida(const std::string& pagina) {
  iconv_t c = iconv_open("UTF-8", pagina.c_str());
  if (c == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(c);
  return true;
}

std::string ParaUtf8(std::string_view texto, const std::string& pagina) {
  // One descriptor per code page, kept: opening one loads its module.
  static thread_local std::map<std::string, iconv_t> abertos;
  auto it = abertos.find(pagina);
  if (it == abertos.end())
    it = abertos.emplace(pagina, iconv_open("UTF-8", pagina.c_str())).first;
  iconv_t c = it->second;
  if (c == reinterpret_cast<iconv_t>(-1)) return std::string(texto);
  iconv(c, nullptr, nullptr, nullptr, nullptr);
  std::string saida;
  saida.reserve(texto.size() + texto.size() / 4 + 16);
  char* entrada = const_cast<char*>(texto.data());
  size_t resta = texto.size();
  char bloco[4096];
  while (resta > 0) {
    char* destino = bloco;
    size_t livre = sizeof bloco;
    const size_t r = iconv(c, &entrada, &resta, &destino, &livre);
    saida.append(bloco, static_cast<size_t>(destino - bloco));
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // An undefined or cut byte sequence: one byte becomes U+FFFD.
      saida += "\xef\xbf\xbd";
      ++entrada;
      --resta;
      iconv(c, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return saida;
}

}  // namespace satrede
