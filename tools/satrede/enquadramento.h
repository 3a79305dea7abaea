// A request's framing by its Transfer-Encoding, as RFC 9112 has it: chunked
// must be the final coding (and only once), no other coding is understood,
// and Transfer-Encoding rules out Content-Length and HTTP/1.0. A request
// refused here closes its connection: its body's end cannot be trusted.
#pragma once

#include <string_view>
#include <vector>

namespace satrede {

enum class Enquadramento {
  certo,            // no Transfer-Encoding, or chunked alone
  malformado,       // 400
  naoImplementado,  // 501: a coding other than chunked
};

// `codificacoes`: every Transfer-Encoding field's value, in order;
// `versao` as Beast gives it (10, 11); `comprimento`: a Content-Length came.
Enquadramento ConfereEnquadramento(
    unsigned versao, const std::vector<std::string_view>& codificacoes,
    bool comprimento);

}  // namespace satrede
