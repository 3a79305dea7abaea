/*
 * Turns the health rule's verdict into what the page does with a client. A verdict of allowed or
 * denied is final, and the client's address counts only when the rule leaves access open.
 */
#include "pagina/acesso_pagina.h"

namespace satrede {

bool EnderecoLocal(const std::string& e) {
  if (e == "::1") return true;
  const std::string mapeado = "::ffff:";
  const std::string v4 =
      e.compare(0, mapeado.size(), mapeado) == 0 ? e.substr(mapeado.size()) : e;
  return v4.compare(0, 4, "127.") == 0;
}

AcessoPagina DecideAcessoPagina(const Configuracao& c,
                                const CredencialSaude& credencial,
                                const std::string& pontoRemoto) {
  switch (DecideAcessoSaude(c, credencial)) {
    case AcessoSaude::permitido:
      return AcessoPagina::servida;
    case AcessoSaude::negado:
      return AcessoPagina::pedeCredencial;
    case AcessoSaude::aberto:
      break;
  }
  if (c.saudeAberta || EnderecoLocal(pontoRemoto)) return AcessoPagina::servida;
  return AcessoPagina::soLocal;
}

std::string TextoSoLocal() {
  // Keep the break after \xba: the d that follows would be read as part of the escape.
  return "Sem nenhuma credencial configurada, a p\xc3\xa1gina de status "
         "do satrede s\xc3\xb3 \xc3\xa9 servida a quem est\xc3\xa1 na "
         "pr\xc3\xb3pria m\xc3\xa1quina (127.0.0.1). Para v\xc3\xaa-la de "
         "outro computador ou do celular, configure uma credencial de "
         "sa\xc3\xba"
         "de no arquivo de configura\xc3\xa7\xc3\xa3o: \"saude\": "
         "{\"usuario\": \"loja\", \"senha_hash\": \"...\"} (o hash vem de "
         "satrede --hash-senha) e entre com esse usu\xc3\xa1rio e senha. "
         "Um proxy TLS na frente do satrede faz de todo cliente um cliente "
         "local: ent\xc3\xa3o configure a credencial mesmo assim.";
}

}  // namespace satrede
