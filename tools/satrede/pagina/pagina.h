// The status page for people, GET /: its files built into the program
// (pagina.html, pagina.css, pagina.js; embute.cmake writes them into the
// build's pagina_embutida.cpp), and the JSON they read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace satrede {

struct Servico;

// The page warns of a certificate with fewer days left.
inline constexpr int kAvisoCertificadoDias = 30;

struct ArquivoPagina {
  std::string_view nome;
  std::string_view conteudo;
};
extern const ArquivoPagina kArquivosPagina[];
extern const size_t kNumeroArquivosPagina;

// The file of the page a path names ("/" is pagina.html), with its content
// type; null for any other path.
const ArquivoPagina* ArquivoDaPagina(std::string_view caminho,
                                     std::string* tipo);

// GET /painel.json: each device's state, its checkouts and the last hour,
// minute by minute.
std::string TextoPainel(const Servico& s);

}  // namespace satrede
