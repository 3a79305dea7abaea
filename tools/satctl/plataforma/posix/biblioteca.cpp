// The shared object that this process loaded for the exports: its real path
// (the symbolic links of the SONAME followed), whose name ends in the
// library's version (libsatqelmo.so.0.1.0).
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include "plataforma/plataforma.h"
#include "satqelmo.h"

namespace satctl {

std::optional<BibliotecaCarregada> Biblioteca() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ConsultarSAT), &info) == 0 ||
      info.dli_fname == nullptr || info.dli_fname[0] == '\0')
    return std::nullopt;
  char real[PATH_MAX];
  BibliotecaCarregada b;
  b.caminho = realpath(info.dli_fname, real) != nullptr ? real : info.dli_fname;
  const std::string nome = b.caminho.substr(b.caminho.rfind('/') + 1);
  if (const std::size_t so = nome.find(".so."); so != std::string::npos)
    b.versao = nome.substr(so + 4);
  return b;
}

}  // namespace satctl
