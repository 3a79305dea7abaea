/*
 * Looks an errno value up in a fixed list of translations and falls back to the C library's text
 * when it is not there.
 */
#include "erros_sistema.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace satctl {

namespace {

struct Traducao {
  int erro;
  std::string_view texto;
};

// The array's size follows from its entries, so a new translation needs just one more line.
// Symbolic names are used because the numbers differ between systems.
constexpr std::array kTraducoes = {
    Traducao{ENOENT, "arquivo ou diretório não existe"},
    Traducao{EACCES, "permissão negada"},
    Traducao{EPERM, "operação não permitida"},
    Traducao{EISDIR, "é um diretório"},
    Traducao{ENOTDIR, "um componente do caminho não é um diretório"},
    Traducao{ENOSPC, "não há espaço no dispositivo"},
    Traducao{EROFS, "sistema de arquivos somente de leitura"},
    Traducao{EEXIST, "o arquivo já existe"},
    Traducao{ENAMETOOLONG, "nome de arquivo longo demais"},
    Traducao{EBUSY, "dispositivo ou recurso ocupado"},
    Traducao{EMFILE, "arquivos abertos demais"},
    Traducao{ENXIO, "dispositivo ou endereço não existe"},
    Traducao{ENODEV, "dispositivo não existe"},
    Traducao{EIO, "erro de entrada e saída"},
    Traducao{EINVAL, "argumento inválido"},
    Traducao{ELOOP, "links simbólicos demais no caminho"},
    Traducao{ENOMEM, "memória insuficiente"},
    Traducao{EFBIG, "arquivo grande demais"},
};

}  // namespace

// Takes the number as an argument instead of reading errno, so the caller must pass it before
// another call can change it.
std::string MensagemErroSistema(int erro) {
  for (const Traducao& t : kTraducoes)
    if (t.erro == erro) return std::string(t.texto);
  // On Linux, EPIPE is not in the list and ends in "(erro 32)".
  return std::string(std::strerror(erro)) + " (erro " + std::to_string(erro) +
         ")";
}

}  // namespace satctl
